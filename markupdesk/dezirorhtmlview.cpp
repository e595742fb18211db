/*
 * Wraps a web engine view as an HTML editor. Each document is loaded into a page, checked to be
 * HTML, and then driven through call, which runs window.vistrel functions in the editor's script
 * world. A load runs from GotoURL until failLoad or onDocumentType clears m_loading; afterLoad
 * then sets m_loaded, and every editing method waits for it. A timer bounds each load. A failed or
 * stuck page is replaced by a fresh one, except while m_saver is set: then it is only stopped,
 * since the saver works on that page.
 */
#include "dezirorhtmlview.h"

#include "htmlcolor.h"
#include "loadprogress.h"
#include "markupdeskids.h"
#include "markuppage.h"
#include "markupprofile.h"
#include "markupstrings.h"
#include "morselsaver.h"
#include "pagebridge.h"
#include "textonlyhtml.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineView>

// The start page is shown at construction; its loads raise no start, progress or end signals.
const QUrl DezirorHTMLView::startPage = QUrl(QStringLiteral("qrc:/markupdesk/start.html"));

namespace {

// Converts the timer's interval in milliseconds to the seconds shown in the timeout message.
constexpr int millisecondsPerSecond = 1000;

// The document types the editor edits; anything else the browser shows (text, a picture) is refused.
bool isHtmlType(const QString& type)
{
    return type == QLatin1String("text/html") || type == QLatin1String("application/xhtml+xml");
}

} // namespace

DezirorHTMLView::DezirorHTMLView(QWidget* parent)
    : QWidget(parent)
    , m_browser(new QWebEngineView(this))
    , m_page(nullptr)
    , m_bridge(new PageBridge(this))
    , m_channel(new QWebChannel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    setFocusProxy(m_browser);
    // Page scripts reach m_bridge under the name "bridge". makePage sets this one channel on every
    // new page.
    m_channel->registerObject(QStringLiteral("bridge"), m_bridge);
    // Any change the page reports marks the document dirty until the next load ends or a save that
    // cleans the flag.
    connect(m_bridge, &PageBridge::changed, this, [this] { m_dirty = true; });
    // Single-shot: GotoURL restarts it and the end of the load stops it. On a timeout failLoad
    // does nothing when no load is running.
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(defaultLoadTimeoutMs);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        failLoad(tr("The page %1 did not load within %2 seconds.")
                     .arg(m_page->requestedUrl().toDisplayString())
                     .arg(m_loadTimer.interval() / millisecondsPerSecond));
    });
    // m_page is null only until this call, and every other method uses it without a check.
    makePage();
    m_page->load(startPage);
}

// A fresh page (and with it a renderer of its own) for the next document.
void DezirorHTMLView::makePage()
{
    MarkupPage* old = m_page;
    // The browser is the page's parent, so the page is deleted with the browser.
    m_page = new MarkupPage(m_browser);
    m_page->setWebChannel(m_channel, MarkupProfile::editorWorld);
    m_browser->setPage(m_page);
    // These connections are made per page. Those of the old page are cut below, so its late
    // signals cannot end the new load.
    connect(m_page, &QWebEnginePage::loadStarted, this, &DezirorHTMLView::onLoadStarted);
    connect(m_page, &QWebEnginePage::loadProgress, this, &DezirorHTMLView::onLoadProgress);
    connect(m_page, &QWebEnginePage::loadFinished, this, &DezirorHTMLView::onLoadFinished);
    // The old page may be in the middle of its own signal (a failed load ends in one), and the
    // browser still has calls queued for it: it goes once they are done.
    if (old) {
        disconnect(old, nullptr, this, nullptr);
        old->deleteLater();
    }
}

DezirorHTMLView::~DezirorHTMLView()
{
    // The page goes before the channel and bridge it uses.
    delete m_browser;
}

QWidget* DezirorHTMLView::WebBrowser() const { return m_browser; }

// An empty URL counts as the start page, so signals from a page with no requested URL yet are
// ignored.
bool DezirorHTMLView::isStartPage(const QUrl& url) const { return url.isEmpty() || url == startPage; }

void DezirorHTMLView::call(const QString& function, const QJsonArray& arguments, Answer answer)
{
    // The arguments are serialised as a compact JSON array and spread into the call. For example,
    // exec with {"Bold"} runs window.vistrel.exec(...["Bold"]).
    const QString list = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    const QString script = QStringLiteral("window.vistrel.%1(...%2)").arg(function, list);
    if (answer)
        m_page->runJavaScript(script, MarkupProfile::editorWorld, answer);
    else
        m_page->runJavaScript(script, MarkupProfile::editorWorld);
}

void DezirorHTMLView::GotoURL(const QString& url, bool newMorsel, bool fromClipboard, bool quickLoad, bool scrollToEnd,
    CleanupFlags removeFormatting)
{
    // These flags are kept for afterLoad, which runs once the document is in the page.
    m_newMorsel = newMorsel;
    m_fromClipboard = fromClipboard;
    m_quickLoad = quickLoad;
    m_scrollToEnd = scrollToEnd;
    m_cleanup = removeFormatting;
    // A new morsel keeps the previous save target; only an opened document becomes the file to
    // save to.
    if (!newMorsel)
        m_filePath = url;
    // Editing calls stop at once, before the new document arrives.
    m_loaded = false;
    // A document still loading may hold its renderer for minutes (a page no browser can lay out):
    // the next one does not wait behind it.
    if (m_loading && !m_saver)
        makePage();
    m_loading = true;
    m_loadTimer.start();
    // A text without a scheme is resolved against the current folder and taken as a local file.
    m_page->load(QUrl::fromUserInput(url, QDir::currentPath(), QUrl::AssumeLocalFile));
}

// Ends the document's load with `reason`. A page still busy (a server that holds the connection, a
// renderer stuck in a page) is replaced, so the next document does not wait behind it.
void DezirorHTMLView::failLoad(const QString& reason)
{
    // Only the first end of a load counts: a later timeout or another failing signal does nothing.
    if (!m_loading)
        return;
    m_loading = false;
    m_loadTimer.stop();
    if (m_saver)
        m_page->triggerAction(QWebEnginePage::Stop);
    else
        makePage();
    Q_EMIT loadFailed(reason);
}

void DezirorHTMLView::onLoadStarted()
{
    // Once m_startRaised is set, later loads raise no OnStartLoad here.
    if (m_startRaised || isStartPage(m_page->requestedUrl()))
        return;
    m_startRaised = true;
    Q_EMIT OnStartLoad();
}

void DezirorHTMLView::onLoadProgress(int percent)
{
    if (isStartPage(m_page->requestedUrl()))
        return;
    if (const auto reported = LoadProgress::percent(percent, 100))
        Q_EMIT OnLoadProgress(*reported);
}

void DezirorHTMLView::onLoadFinished(bool ok)
{
    // Ignored when the start page finishes or when the load was already ended by a timeout or a
    // failure.
    if (!m_loading || isStartPage(m_page->requestedUrl()))
        return;
    if (!ok) {
        failLoad(failedLoadReason(m_page->requestedUrl()));
        return;
    }
    // A successful load may still be plain text or a picture, so the document's own content type
    // decides in onDocumentType.
    m_page->runJavaScript(QStringLiteral("document.contentType"), MarkupProfile::editorWorld,
        [this](const QVariant& type) { onDocumentType(type.toString()); });
}

// A file the browser would rather download than show (an archive, a program) ends its load without
// a document: its own type says why.
QString DezirorHTMLView::failedLoadReason(const QUrl& url)
{
    const QFileInfo file(url.toLocalFile());
    // Only an existing local file is examined. A remote or missing one gets the general message.
    if (url.isLocalFile() && file.isFile()) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
        // A local archive, for example, has a type such as application/zip and gets the "no HTML
        // page" reason.
        if (!isHtmlType(type.name()))
            return notHtmlReason(url, type.name());
    }
    return tr("The page %1 could not be loaded.").arg(url.toDisplayString());
}

QString DezirorHTMLView::notHtmlReason(const QUrl& url, const QString& type)
{
    return tr("%1 is no HTML page (%2): the editor cannot open it.")
        .arg(url.toDisplayString(), type.isEmpty() ? tr("of unknown type") : type);
}

void DezirorHTMLView::onDocumentType(const QString& type)
{
    // The type can arrive after a timeout has already ended the load.
    if (!m_loading)
        return;
    if (!isHtmlType(type)) {
        failLoad(notHtmlReason(m_page->requestedUrl(), type));
        return;
    }
    // The load ends here, before the loaded call, so a timeout in between cannot fail an HTML
    // document already shown.
    m_loading = false;
    m_loadTimer.stop();
    // loaded receives m_quickLoad and answers with a count, which is passed on as OnEndLoad's
    // scriptCount.
    call(QStringLiteral("loaded"), { m_quickLoad }, [this](const QVariant& count) { afterLoad(count.toInt()); });
}

void DezirorHTMLView::afterLoad(int scriptCount)
{
    // m_loaded is set first because the formatting calls below do nothing without it.
    m_loaded = true;
    m_dirty = false;
    // Cleanup, automatic formatting and scrolling apply only to a new morsel.
    if (m_newMorsel) {
        RemoveFormatting(m_cleanup);
        if (m_autoFormat)
            AutoFormat();
        if (m_scrollToEnd && !m_quickLoad)
            call(QStringLiteral("scrollToEnd"), {});
    }
    if (m_firstLoadPending) {
        m_firstLoadPending = false;
        if (m_fromClipboard) {
            // Selecting everything and then pasting replaces the document's content with the
            // clipboard's.
            FormatSelected(QStringLiteral("SelectAll"));
            FormatSelected(QStringLiteral("Paste"));
        }
    }
    // Raised once the calls above have run in the page: they run in the order they were made.
    m_page->runJavaScript(QStringLiteral("true"), MarkupProfile::editorWorld,
        [this, scriptCount](const QVariant&) { Q_EMIT OnEndLoad(scriptCount); });
}

// A document not yet loaded counts as dirty, and so does every document while it loads.
bool DezirorHTMLView::IsDirty() const { return !m_loaded || m_dirty; }

void DezirorHTMLView::FormatSelected(const QString& formatType)
{
    if (!m_loaded)
        return;
    // BackColor applies the highlight colour and then removes the selection; Undo has its own page
    // function.
    if (formatType == QLatin1String("BackColor"))
        call(QStringLiteral("execThenUnselect"), { formatType, HtmlColor::htmlForm(m_highlight) });
    else if (formatType == QLatin1String("Undo"))
        call(QStringLiteral("undo"), {});
    else
        call(QStringLiteral("exec"), { formatType });
}

void DezirorHTMLView::FormatSelectedWith(const QString& formatType, const QString& value)
{
    if (m_loaded)
        call(QStringLiteral("exec"), { formatType, value });
}

void DezirorHTMLView::ChangeFont(const QString& fontName)
{
    if (m_loaded)
        call(QStringLiteral("exec"), { QStringLiteral("FontName"), fontName });
}

void DezirorHTMLView::ChangeFontSize(int size)
{
    if (m_loaded)
        call(QStringLiteral("exec"), { QStringLiteral("FontSize"), QString::number(size) });
}

void DezirorHTMLView::ChangeColor(const QString& colorMode, const QColor& colour)
{
    if (!m_loaded)
        return;
    if (colorMode.compare(QLatin1String("BGColor"), Qt::CaseInsensitive) == 0)
        call(QStringLiteral("setBackColor"), { HtmlColor::htmlForm(colour) });
    else
        call(QStringLiteral("exec"), { colorMode, HtmlColor::htmlForm(colour) });
}

void DezirorHTMLView::GetCurrentColor(const QString& colorMode, std::function<void(std::optional<QColor>)> done)
{
    if (!m_loaded) {
        done(std::nullopt);
        return;
    }
    auto answer = [done](const QVariant& value) { done(HtmlColor::fromDocumentValue(value)); };
    if (colorMode.compare(QLatin1String("BGColor"), Qt::CaseInsensitive) == 0)
        call(QStringLiteral("backColor"), {}, answer);
    else
        call(QStringLiteral("queryValue"), { colorMode }, answer);
}

bool DezirorHTMLView::ChangeDirection(bool leftToRight)
{
    if (!m_loaded)
        return false;
    call(QStringLiteral("direction"), { leftToRight });
    return true;
}

void DezirorHTMLView::AutoFormat()
{
    if (!m_loaded)
        return;
    // The size sent is one less than m_fontSize, so 12 sends "11". Zero or below sends null.
    const QJsonValue size = m_fontSize > 0 ? QJsonValue(QString::number(m_fontSize - 1)) : QJsonValue();
    call(QStringLiteral("autoFormat"),
        { HtmlColor::htmlForm(m_backColour), HtmlColor::htmlForm(m_textColour), m_fontName, size });
}

bool DezirorHTMLView::InsertHTML(const QString& html)
{
    if (!m_loaded)
        return false;
    call(QStringLiteral("insertHtml"), { html });
    return true;
}

void DezirorHTMLView::RemoveFormatting(CleanupFlags whichFormats)
{
    // Flags of zero or less mean no format was chosen, and no call is made.
    if (!m_loaded || whichFormats.toInt() <= 0)
        return;
    call(QStringLiteral("cleanup"), { whichFormats.toInt() }, [this](const QVariant& result) { onCleanup(result); });
}

void DezirorHTMLView::onCleanup(const QVariant& result)
{
    // "frames" means the page declined the cleanup. The box is opened without blocking and deletes
    // itself when closed.
    if (result.toString() == QLatin1String("frames")) {
        auto* box = new QMessageBox(QMessageBox::Information, MarkupStrings::text(MarkupString::EditorCaption),
            MarkupStrings::text(MarkupString::FramesNotSupported), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    const QVariantMap answer = result.toMap();
    // A map with "text" means the body is replaced by that plain text rebuilt as HTML.
    if (answer.contains(QStringLiteral("text")))
        call(
            QStringLiteral("replaceBody"), { TextOnlyHtml::fromText(answer.value(QStringLiteral("text")).toString()) });
}

bool DezirorHTMLView::SaveAs(const QString& path, bool isUrl)
{
    // SaveAs leaves the dirty flag as it is.
    m_filePath = path;
    m_isAddress = isUrl;
    return Save(false);
}

bool DezirorHTMLView::Save(bool cleanDirtyFlag)
{
    // No save starts without a target, a loaded document, or while m_saver is set.
    if (m_filePath.isEmpty() || !m_loaded || m_saver)
        return false;
    // Saving again to the same file reuses the copies the last save made there.
    const bool newMorsel = m_newMorsel && m_filePath != m_savedPath;
    const MorselSaver::Job job { m_filePath, newMorsel, m_isAddress, m_sourceUrl };
    m_saver = new MorselSaver(m_page, m_bridge, job, this);
    connect(m_saver, &MorselSaver::progress, this,
        [this](int percent, int code) { Q_EMIT OnSaveProgress(percent, MarkupStrings::saveStatus(code)); });
    connect(m_saver, &MorselSaver::skipped, this, &DezirorHTMLView::resourceSkipped);
    connect(m_saver, &MorselSaver::finished, this,
        [this, cleanDirtyFlag](bool ok, const QString& reason) { onSaveEnded(ok, reason, cleanDirtyFlag); });
    QString reason;
    // When the saver cannot start, it is deleted at once and the reason is dropped.
    if (!m_saver->start(&reason)) {
        delete m_saver;
        return false;
    }
    return true;
}

void DezirorHTMLView::onSaveEnded(bool ok, const QString& reason, bool cleanDirtyFlag)
{
    // deleteLater is used because the saver is still emitting finished.
    m_saver->deleteLater();
    if (ok) {
        m_savedPath = m_filePath;
        if (cleanDirtyFlag) {
            m_dirty = false;
            // The page is told too, so its own change tracking agrees with m_dirty.
            call(QStringLiteral("setClean"), {});
        }
    }
    Q_EMIT saveFinished(ok, reason);
}
