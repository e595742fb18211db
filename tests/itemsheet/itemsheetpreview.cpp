// itemsheet-preview FILE: one item details control for a file (or, with --link, a web address) in a
// window of its own, prepared as the upload list would prepare it; the document record is printed
// when the window closes. For trying the kinds by hand and for screenshots.
#include "controls/controlnotice.h"
#include "sharefileui.h"
#include "ui/controlhost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace {

// The window around the control; it is the control's parent window and hears when it is ready.
class PreviewWindow : public QWidget {
public:
    explicit PreviewWindow(const QString& screenshot)
        : m_screenshot(screenshot)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(control);
        resize(720, 380);
    }

    ShareFileUI* control = new ShareFileUI(this);

protected:
    bool event(QEvent* event) override
    {
        const ControlNotice* notice = ControlNotice::from(event);
        if (!notice)
            return QWidget::event(event);
        if (notice->id() == ControlNotice::PrepareNotice
            && notice->preparation() == ControlNotice::Preparation::Ready) {
            QTextStream(stderr) << "ready: " << control->SavePath() << '\n';
            if (!control->conversionError().isEmpty())
                QTextStream(stderr) << "conversion failed: " << control->conversionError() << '\n';
            if (!control->pictureError().isEmpty())
                QTextStream(stderr) << "picture not prepared: " << control->pictureError() << '\n';
            if (!m_screenshot.isEmpty()) {
                // After the pending paint of the new thumbnail.
                QTimer::singleShot(200, this, [this] {
                    grab().save(m_screenshot);
                    close();
                });
            }
        }
        return true;
    }

private:
    QString m_screenshot;
};

}

int main(int argc, char* argv[])
{
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows one item details control for FILE."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the file (or address, with --link)"));
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("FILE is a web address uploaded as a link"));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("longest edge of pictures; -1 keeps them"),
        QStringLiteral("pixels"), QStringLiteral("800"));
    const QCommandLineOption convert(QStringLiteral("convert"), QStringLiteral("convert Word documents to HTML"));
    const QCommandLineOption cache(QStringLiteral("cache"),
        QStringLiteral("folder for prepared files (default: a new one)"), QStringLiteral("folder"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
        QStringLiteral("save the window to this PNG once the item is ready, then close"), QStringLiteral("png"));
    parser.addOptions({ link, scale, convert, cache, screenshot });
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    const QString file = parser.positionalArguments().first();
    const bool isLink = parser.isSet(link);
    // A folder of its own only when none is given; it is kept for a look at the prepared files.
    std::optional<QTemporaryDir> ownCache;
    if (!parser.isSet(cache)) {
        ownCache.emplace(QDir::temp().filePath(QStringLiteral("itemsheet-preview-XXXXXX")));
        ownCache->setAutoRemove(false);
    }
    const QString cacheFolder = ownCache ? ownCache->path() : parser.value(cache);
    QTextStream(stderr) << "cache folder: " << cacheFolder << '\n';

    PreviewWindow window(parser.value(screenshot));
    ShareFileUI& item = *window.control;
    const QString path = isLink ? QString() : QFileInfo(file).absoluteFilePath();
    item.setFolderCache(cacheFolder);
    item.setIsLink(isLink);
    item.setSavePath(path);
    item.setDocumentName(isLink ? file : QFileInfo(file).completeBaseName());
    item.setSourceURL(isLink ? file : QString());
    item.SetDimension(0, 0);
    item.setURL(isLink ? file : path);
    item.setParentWindow(&window);
    item.setScaleToSize(parser.value(scale).toInt());
    item.setConvertDocumentSettings(parser.isSet(convert) ? 1 : 0);
    item.setPopularTags(QStringLiteral("family, holiday, music, work"));
    window.setWindowTitle(QStringLiteral("itemsheet-preview: ") + file);
    window.show();
    item.OpenURL();

    const int result = app.exec();
    item.CancelPrepare();
    QTextStream(stdout) << item.DocumentDetails() << '\n';
    return result;
}
