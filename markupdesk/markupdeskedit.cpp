// markupdesk-edit FILE [--screenshot PNG]: opens a morsel in the HTML editor; its Save button writes it
// back. With --screenshot the window is pictured once the morsel is ready and the program ends.
#include "markupdeskids.h"
#include "markupstrings.h"
#include "qzhtmleditor.h"
#include "ui/controlhost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

namespace {

// Delay in milliseconds between the end of the load and taking the picture.
constexpr int settleMs = 800;

} // namespace

int main(int argc, char** argv)
{
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the morsel to edit"));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"), QStringLiteral("picture the window into PNG and end"), QStringLiteral("PNG"));
    parser.addOption(screenshot);
    parser.addHelpOption();
    parser.process(app);
    // showHelp() prints the usage and ends the process with status 1.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);
    // Made absolute so the window title and GotoURL both get a full path.
    const QString file = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
    if (!QFileInfo(file).isFile()) {
        QTextStream(stderr) << "markupdesk-edit: no such file " << file << Qt::endl;
        return 1;
    }

    QZHTMLEditor editor;
    editor.setWindowTitle(
        QStringLiteral("%1 - %2").arg(QFileInfo(file).fileName(), MarkupStrings::text(MarkupString::EditorCaption)));
    editor.setShowSaveButton(true);
    editor.resize(900, 650);
    // A failed load ends the event loop, so app.exec() returns 1.
    QObject::connect(&editor, &QZHTMLEditor::loadFailed, &app, [](const QString& reason) {
        QTextStream(stderr) << "markupdesk-edit: " << reason << Qt::endl;
        QCoreApplication::exit(1);
    });
    // A failed save is only reported; the window stays open so the user can try again.
    QObject::connect(&editor, &QZHTMLEditor::saveFinished, &app, [](bool ok, const QString& reason) {
        if (!ok)
            QTextStream(stderr) << "markupdesk-edit: " << reason << Qt::endl;
    });
    if (parser.isSet(screenshot)) {
        const QString picture = parser.value(screenshot);
        // The timer is tied to the editor, so it does not fire once the editor is gone.
        QObject::connect(&editor, &QZHTMLEditor::OnEndLoad, &app, [&editor, picture] {
            // The surface paints a moment after the document is ready.
            QTimer::singleShot(settleMs, &editor, [&editor, picture] {
                // The exit status is 0 only if the PNG was written.
                const bool saved = editor.grab().save(picture);
                QCoreApplication::exit(saved ? 0 : 1);
            });
        });
    }
    // Opens an existing morsel, not a new one, with no clean-up flags.
    editor.GotoURL(file, false, false, false, false, {});
    editor.show();
    return app.exec();
}
