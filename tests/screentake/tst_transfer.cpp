// The capture handed to other programs through the X server: the clipboard read by xclip, a client of
// its own, while screentake serves it after its window is gone, and a drag dropped on a window of
// this process. screentake runs as the real program on the test session's display, driven by xdotool.
// The capture folder's name has a space and a non-ASCII letter, so byte offsets and URLs are tested.
#include "captureinstall.h"
#include "core/settingsstore.h"
#include "settings/settingshive.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int timeoutMs = 20000;
constexpr int settleMs = 700;
const QRect selection(QPoint(100, 100), QPoint(400, 300)); // dragged corner to corner
const QSize captureSize(300, 200);
const QRect dropArea(700, 400, 300, 200);

QString binFolder() { return qEnvironmentVariable("VISTREL_BIN_DIR"); }

// Serves this process's events until `done` holds; false when it does not in time.
template <typename Check> bool waitFor(Check done) { return QTest::qWaitFor(done, timeoutMs); }

// Runs xdotool while this process keeps serving its windows (a drop target must answer the drag).
bool xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(u"xdotool"_s, arguments);
    if (!tool.waitForStarted() || !waitFor([&tool] { return tool.state() == QProcess::NotRunning; }))
        return false;
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QString xdotoolOutput(const QStringList& arguments)
{
    QProcess tool;
    tool.start(u"xdotool"_s, arguments);
    tool.waitForFinished();
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
}

// One clipboard target as xclip reads it; nullopt when xclip fails (no owner, no such target).
std::optional<QByteArray> clipboardTarget(const QString& target)
{
    QProcess xclip;
    xclip.start(u"xclip"_s, { u"-selection"_s, u"clipboard"_s, u"-o"_s, u"-t"_s, target });
    if (!xclip.waitForFinished(timeoutMs) || xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return std::nullopt;
    return xclip.readAllStandardOutput();
}

// Whether `program` shows a window (all conditions: xdotool's search otherwise matches any).
bool showsWindow(const QProcess& program)
{
    return !xdotoolOutput({ u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                              QString::number(program.processId()), u"--name"_s, u".*"_s })
                .isEmpty();
}

QString pointArgument(int value) { return QString::number(value); }

void saveScreen(const QString& name)
{
    const QString folder = binFolder() + u"/../test-artifacts"_s;
    if (QDir().mkpath(folder))
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + u'/' + name + u".png"_s);
}

// The screen's picture: coloured blocks, and a place that takes drops and keeps what it was given.
class DropTarget : public QWidget {
public:
    DropTarget()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        setAcceptDrops(true);
    }

    QMap<QString, QByteArray> dropped;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 50)
            for (int x = 0; x < width(); x += 50)
                painter.fillRect(x, y, 50, 50, QColor::fromHsv((x / 50 * 37 + y / 50 * 91) % 360, 200, 220));
        painter.fillRect(dropArea, Qt::white);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (dropArea.contains(event->position().toPoint()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        for (const QString& format : event->mimeData()->formats())
            dropped.insert(format, event->mimeData()->data(format));
        event->acceptProposedAction();
    }
};

struct HtmlFormatOffsets {
    qsizetype startHtml = -1;
    qsizetype endHtml = -1;
    qsizetype startFragment = -1;
    qsizetype endFragment = -1;
};

HtmlFormatOffsets headerOffsets(const QByteArray& text)
{
    HtmlFormatOffsets offsets;
    const QList<std::pair<QByteArray, qsizetype*>> fields { { "StartHTML", &offsets.startHtml },
        { "EndHTML", &offsets.endHtml }, { "StartFragment", &offsets.startFragment },
        { "EndFragment", &offsets.endFragment } };
    for (const QByteArray& line : text.left(text.indexOf('<')).split('\n')) {
        for (const auto& [name, value] : fields) {
            if (line.startsWith(name + ':'))
                *value = line.mid(name.size() + 1).toLongLong();
        }
    }
    return offsets;
}

// The file an <img> element's src names, or an empty string.
QString imageSource(const QByteArray& html)
{
    static const QRegularExpression img(
        u"<img\\b[^>]*\\bsrc=\"([^\"]*)\""_s, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = img.match(QString::fromUtf8(html));
    return match.hasMatch() ? QUrl(match.captured(1)).toLocalFile() : QString();
}

} // namespace

class TestTransfer : public QObject {
    Q_OBJECT

    QTemporaryDir m_install { QDir::tempPath() + u"/screentake Bilder ü-XXXXXX"_s };
    QString m_cache;
    DropTarget m_screen;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();

    QString capturePath() const { return m_cache + u"/Captured.jpg"_s; }

    // Starts screentake, waits for its frozen screen, and drags out the selection; the saved JPEG's
    // bytes, or empty when no capture was made.
    QByteArray capture(QProcess& program)
    {
        program.setProcessEnvironment(m_environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(binFolder() + u"/screentake"_s);
        if (!program.waitForStarted())
            return {};
        if (!waitFor([&program] { return showsWindow(program); }))
            return {};
        QTest::qWait(settleMs); // mapped is not yet drawn and holding the keyboard
        const QPoint middle = selection.center();
        if (!xdotool({ u"mousemove"_s, pointArgument(selection.left()), pointArgument(selection.top()), u"mousedown"_s,
                u"1"_s, u"mousemove"_s, pointArgument(middle.x()), pointArgument(middle.y()), u"mousemove"_s,
                pointArgument(selection.right()), pointArgument(selection.bottom()), u"mouseup"_s, u"1"_s }))
            return {};
        QByteArray jpeg;
        waitFor([this, &jpeg] {
            QFile file(capturePath());
            jpeg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return QImage::fromData(jpeg, "JPEG").size() == captureSize;
        });
        return jpeg;
    }

    static bool finishes(QProcess& program)
    {
        if (waitFor([&program] { return program.state() == QProcess::NotRunning; }))
            return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
        program.kill();
        program.waitForFinished();
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_install.isValid());
        m_cache = useOwnInstallFolder(m_install, m_environment);
        QVERIFY(!m_cache.isEmpty());
        m_screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_screen));
    }

    void cleanup()
    {
        for (const QString& name : QDir(m_cache).entryList(QDir::Files))
            QFile::remove(m_cache + u'/' + name);
    }

    void copiedCaptureIsServedToOtherClients()
    {
        QProcess program;
        const QByteArray jpeg = capture(program);
        QVERIFY(!jpeg.isEmpty());
        const QString captureWindow = xdotoolOutput({ u"getmouselocation"_s, u"--shell"_s });
        // Right-click on the capture; once the menu is under the pointer, its Copy to Clipboard.
        QVERIFY(xdotool({ u"mousemove"_s, u"250"_s, u"200"_s, u"click"_s, u"3"_s }));
        QVERIFY(waitFor([&captureWindow] {
            return xdotoolOutput({ u"getmouselocation"_s, u"--shell"_s }) != captureWindow;
        }));
        QTest::qWait(200);
        QVERIFY(xdotool({ u"key"_s, u"c"_s }));
        std::optional<QByteArray> targets;
        QVERIFY(waitFor([&targets] { return (targets = clipboardTarget(u"TARGETS"_s)).has_value(); }));
        saveScreen(u"screentake-copied"_s);
        // Its window is gone, the program lives on to serve the clipboard.
        QVERIFY(!showsWindow(program));
        QCOMPARE(program.state(), QProcess::Running);
        const QList<QByteArray> offered = targets->split('\n');
        for (const char* format : { "text/uri-list", "x-special/gnome-copied-files", "image/png", "text/html",
                 "application/x-vistrel-html-format" })
            QVERIFY2(offered.contains(format), format);

        const QByteArray uri = clipboardTarget(u"text/uri-list"_s).value_or(QByteArray());
        const QUrl file = QUrl::fromEncoded(uri.trimmed());
        QCOMPARE(file.toLocalFile(), capturePath());
        QFile named(file.toLocalFile());
        QVERIFY(named.open(QIODevice::ReadOnly));
        QVERIFY(named.readAll() == jpeg);
        QCOMPARE(
            clipboardTarget(u"x-special/gnome-copied-files"_s).value_or(QByteArray()), "copy\n" + file.toEncoded());

        const QImage png = QImage::fromData(clipboardTarget(u"image/png"_s).value_or(QByteArray()), "PNG");
        QCOMPARE(png.size(), captureSize);
        const QColor jpegMiddle = QImage::fromData(jpeg, "JPEG").pixelColor(125, 75);
        QVERIFY(std::abs(png.pixelColor(125, 75).hue() - jpegMiddle.hue()) <= 8);

        const QByteArray html = clipboardTarget(u"text/html"_s).value_or(QByteArray());
        QCOMPARE(imageSource(html), capturePath());

        // The offsets count bytes of the UTF-8 text and frame the page and its <img> fragment.
        const QByteArray format = clipboardTarget(u"application/x-vistrel-html-format"_s).value_or(QByteArray());
        QVERIFY(format.startsWith("Version:"));
        const HtmlFormatOffsets at = headerOffsets(format);
        QVERIFY(0 < at.startHtml && at.startHtml <= at.startFragment && at.startFragment < at.endFragment
            && at.endFragment <= at.endHtml && at.endHtml <= format.size());
        QCOMPARE(at.startHtml, format.indexOf("<HTML>"));
        QCOMPARE(at.endHtml, format.indexOf("</HTML>") + qsizetype(sizeof("</HTML>") - 1));
        QVERIFY(format.left(at.startFragment).endsWith("<!--StartFragment-->\n"));
        QVERIFY(format.mid(at.endFragment).startsWith("<!--EndFragment-->"));
        const QByteArray fragment = format.mid(at.startFragment, at.endFragment - at.startFragment);
        QVERIFY2(fragment.trimmed().startsWith("<img") && fragment.trimmed().endsWith(">"), fragment.constData());
        QCOMPARE(imageSource(fragment), capturePath());
        QCOMPARE(format.mid(at.startHtml, at.endHtml - at.startHtml), html);

        // Another client takes the clipboard: the program's work is done. xclip takes it at the
        // server's present time; this process's own clock is the time of the last event it saw, which
        // under load may be older than the capture's copy, and the server then ignores the take.
        QProcess taker;
        taker.start(u"xclip"_s, { u"-selection"_s, u"clipboard"_s, u"-i"_s, u"-quiet"_s });
        QVERIFY(taker.waitForStarted());
        taker.write("taken");
        taker.closeWriteChannel();
        QVERIFY(finishes(program));
        taker.kill();
        taker.waitForFinished();
    }

    void heldPressDragsTheFileToAnotherWindow()
    {
        QProcess program;
        QVERIFY(!capture(program).isEmpty());
        m_screen.dropped.clear();
        // Held past the click time, then moved in steps the drop target answers one by one.
        const QPoint from = selection.center();
        const QPoint to = dropArea.center();
        QStringList steps { u"mousemove"_s, pointArgument(from.x()), pointArgument(from.y()), u"mousedown"_s, u"1"_s,
            u"sleep"_s, u"0.5"_s };
        for (int step = 1; step <= 6; ++step) {
            const QPoint at = from + (to - from) * step / 6;
            steps << u"mousemove"_s << pointArgument(at.x()) << pointArgument(at.y()) << u"sleep"_s << u"0.1"_s;
        }
        QVERIFY(xdotool(steps));
        saveScreen(u"screentake-dragging"_s);
        QVERIFY(xdotool({ u"mouseup"_s, u"1"_s }));
        QVERIFY(waitFor([this] { return !m_screen.dropped.isEmpty(); }));
        const QList<QUrl> urls = QUrl::fromStringList(
            QString::fromUtf8(m_screen.dropped.value(u"text/uri-list"_s)).split(u"\r\n"_s, Qt::SkipEmptyParts));
        QCOMPARE(urls, QList<QUrl> { QUrl::fromLocalFile(capturePath()) });
        QCOMPARE(m_screen.dropped.value(u"application/x-screentake"_s), QFile::encodeName(capturePath()) + '\0');
        QVERIFY(finishes(program));
    }
};

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
