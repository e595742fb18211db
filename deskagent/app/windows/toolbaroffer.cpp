/*
 * Decides which browser family, if any, should be offered the extension, and writes an HTML page
 * of install steps for it. familyOf matches the program names of the default browser's command
 * against fixed lists of Firefox and Chromium-family names. offer() drops a family for which a
 * version is already recorded. writeGuide fills family-specific steps with the escaped extension
 * folder and writes the page into the given folder.
 */
#include "windows/toolbaroffer.h"

#include "core/htmlpiecewriter.h"
#include "ui/browserlauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

using Family = ExtensionInstalls::Family;

// The page name is fixed, so each write replaces the previous guide in that folder.
const QString guideName = QStringLiteral("vistrel-browser-toolbar.htm");

// The words of a command that name programs, and the file a program's name resolves to (launchers
// are often links: "x-www-browser", "google-chrome-stable").
QStringList programNames(const QStringList& command)
{
    // Every word of the command is reduced to its lower-case file name, arguments included. A path
    // like "/usr/bin/firefox" thus matches "firefox".
    QStringList names;
    for (const QString& word : command)
        names << QFileInfo(word).fileName().toLower();
    if (!command.isEmpty()) {
        // Only the first word is resolved on the search path. canonicalFilePath follows links and
        // is empty when the file does not exist. A launcher "x-www-browser" linked to a Firefox
        // binary therefore adds "firefox" as the last name.
        const QString program = QStandardPaths::findExecutable(command.constFirst());
        const QString target = program.isEmpty() ? QString() : QFileInfo(program).canonicalFilePath();
        if (!target.isEmpty())
            names << QFileInfo(target).fileName().toLower();
    }
    return names;
}

} // namespace

std::optional<Family> ToolbarOffer::familyOf(const QStringList& command)
{
    static const QStringList firefox { QStringLiteral("firefox"), QStringLiteral("firefox-esr") };
    static const QStringList chromium { QStringLiteral("chromium"), QStringLiteral("chromium-browser"),
        QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"), QStringLiteral("chrome"),
        QStringLiteral("brave-browser"), QStringLiteral("brave"), QStringLiteral("vivaldi"),
        QStringLiteral("vivaldi-stable"), QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-stable") };
    // Names are tried in order, so a word of the command wins over the resolved target. The first
    // name found in either list decides.
    for (const QString& name : programNames(command)) {
        if (firefox.contains(name))
            return Family::Firefox;
        if (chromium.contains(name))
            return Family::Chromium;
    }
    return std::nullopt;
}

std::optional<Family> ToolbarOffer::offer(const QStringList& defaultBrowserCommand)
{
    const std::optional<Family> family = familyOf(defaultBrowserCommand);
    // A recorded version means the extension has already run in that family, so no offer is made;
    // an unknown browser gets none either.
    if (!family || !ExtensionInstalls::version(*family).isEmpty())
        return std::nullopt;
    return family;
}

QStringList ToolbarOffer::defaultBrowserCommand()
{
    // Only the default browser's command is read: no window of it is looked for.
    return BrowserLauncher(nullptr).browser().startCommand;
}

QString ToolbarOffer::linkText(Family family)
{
    // Every family other than Firefox gets the Chromium text.
    return family == Family::Firefox ? QStringLiteral("Get the Vistrel Toolbar for Firefox!")
                                     : QStringLiteral("Get the Vistrel Toolbar for Chromium!");
}

QString ToolbarOffer::extensionFolder(const QString& installFolder)
{
    return QDir(installFolder).filePath(QStringLiteral("share/vistrel/webstrip-extension"));
}

QString ToolbarOffer::writeGuide(Family family, const QString& extensionFolder, const QString& folder)
{
    // The folder path goes into HTML, so characters such as '&' or '<' in it are escaped before
    // insertion.
    const QString place = extensionFolder.toHtmlEscaped();
    QString steps;
    if (family == Family::Firefox) {
        steps = QStringLiteral("<li>Open <code>about:debugging#/runtime/this-firefox</code> in the address bar.</li>"
                               "<li>Click <b>Load Temporary Add-on&hellip;</b> and pick <code>%1/manifest.json</code>."
                               "</li><li>The Vistrel button appears in the toolbar (it stays until Firefox "
                               "restarts; a lasting install needs the add-on signed).</li>")
                    .arg(place);
    } else {
        steps = QStringLiteral("<li>Open <code>chrome://extensions</code> in the address bar.</li>"
                               "<li>Switch on <b>Developer mode</b>.</li>"
                               "<li>Click <b>Load unpacked</b> and pick the folder <code>%1</code>.</li>"
                               "<li>Pin the Vistrel button from the extensions menu of the toolbar.</li>")
                    .arg(place);
    }
    const QString content = QStringLiteral("<h1>Add the Vistrel toolbar to your browser</h1>"
                                           "<p>The toolbar is a browser extension that comes with Vistrel. "
                                           "Browsers let you add it this way:</p><ol>%1</ol>"
                                           "<p>It offers your folders, tags, uploads, screen captures and web "
                                           "grabs, and \"Grab to my Vistrel account\" in the page's menu.</p>")
                                .arg(steps);
    // mkpath creates any missing parent folders; if that fails no page is written and the empty
    // path signals it.
    if (!QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(guideName);
    // The path is returned only when the writer reports success; otherwise the result is empty, as
    // for a folder that cannot be created.
    return HtmlPieceWriter(true, QStringLiteral("Vistrel toolbar"), QStringLiteral("about:blank")).write(path, content)
        ? path
        : QString();
}
