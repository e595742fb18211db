/*
 * Makes the suite's one browser profile the first time it is needed, with on-disk data and cache
 * folders, and prepares each page with fixed settings and the editor script. The editor script
 * joins the channel script and the editor's own script files from the resources into one script
 * run in the editor's own world when each document is created.
 */
#include "markupprofile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

// Kept at file scope because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initMarkupResources() { Q_INIT_RESOURCE(markupdesk); }

namespace {

QString resourceText(const QString& path)
{
    QFile file(path);
    // A resource that cannot be opened adds empty text, so that part is left out of the script.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

QWebEngineProfile* MarkupProfile::shared()
{
    static QWebEngineProfile* profile = nullptr;
    // Built once and reused by every page.
    if (!profile) {
        initMarkupResources();
        // Gone with the application, after the editors that use it.
        profile = new QWebEngineProfile(QStringLiteral("vistrel-markupdesk"), QCoreApplication::instance());
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        // Data and cache go under "vistrel/webengine" in the user's general data and cache
        // folders.
        profile->setPersistentStoragePath(data + QStringLiteral("/vistrel/webengine"));
        profile->setCachePath(cache + QStringLiteral("/vistrel/webengine"));
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    }
    return profile;
}

void MarkupProfile::prepare(QWebEnginePage* page)
{
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // Checks by name, so preparing the same page twice inserts the script only once.
    if (page->scripts().find(QStringLiteral("vistrel-editor")).isEmpty())
        page->scripts().insert(editorScript());
}

QWebEngineScript MarkupProfile::editorScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("vistrel-editor"));
    // Runs in the editor's own world rather than the page's.
    script.setWorldId(editorWorld);
    // Injected when each document is created, before the page's content.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Only the top frame gets the script.
    script.setRunsOnSubFrames(false);
    // Joined into one script in this order, with the web channel script first.
    script.setSourceCode(resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js"))
        + resourceText(QStringLiteral(":/markupdesk/scripts/editor.js"))
        + resourceText(QStringLiteral(":/markupdesk/scripts/cleanup.js"))
        + resourceText(QStringLiteral(":/markupdesk/scripts/resources.js")));
    return script;
}
