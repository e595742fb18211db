/*
 * Carries out the extension's grab requests and passes requests carrying "toolbar" to its own
 * ToolbarService. Each grab opens a fresh AgentConnection for that one request. Selections and
 * pictures are first written as files into the cache folder and handed to the agent as files,
 * while pages are handed over by address. pageOf applies the address and title rules shared by all
 * grabs. copyPicture chooses among inline bytes, a local file or a download, then names the file
 * after the picture's real type.
 */
#include "webgrabber.h"

#include "core/agentsettings.h"
#include "core/cachefilename.h"
#include "core/htmlpiecewriter.h"
#include "dbus/agentconnection.h"
#include "grabnaming.h"
#include "picturecopy.h"

#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QMimeDatabase>
#include <QUrl>
#include <QUuid>

#include <cstdio>
#include <limits>

namespace {

// pageOf drops any source address containing this scheme, anywhere in it and in any case.
const QString outbindScheme = QStringLiteral("outbind://");
const QString noAgent = QStringLiteral("The Vistrel agent cannot be reached.");
const QString productName = QStringLiteral("Vistrel");

QString text(const QJsonObject& request, const char* key) { return request.value(QLatin1String(key)).toString(); }

// Missing, zero, negative and NaN values all give 0, fractions are cut, and huge values are
// capped. For example, 640.7 gives 640 and 1e12 gives 2147483647.
qint32 pixels(const QJsonObject& request, const char* key)
{
    const double value = request.value(QLatin1String(key)).toDouble();
    if (!(value > 0))
        return 0;
    return value >= std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(value);
}

QJsonObject success() { return { { QStringLiteral("ok"), true } }; }

QJsonObject failure(const QString& error)
{
    return { { QStringLiteral("ok"), false }, { QStringLiteral("error"), error } };
}

QJsonObject agentMissing()
{
    QJsonObject answer = failure(noAgent);
    answer.insert(QStringLiteral("agent"), false);
    return answer;
}

// The agent's reason when it gave one, else `fallback`.
QJsonObject refused(const AgentConnection& agent, const QString& fallback)
{
    return failure(agent.lastError().isEmpty() ? fallback : agent.lastError());
}

bool isFileAddress(const QString& address) { return address.startsWith(QLatin1String("file://"), Qt::CaseInsensitive); }

bool isWebAddress(const QString& address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The suffixes of the picture's real type, read from its bytes; none when they are no picture.
QStringList realSuffixes(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (!type.name().startsWith(QLatin1String("image/")))
        return {};
    QStringList suffixes = type.suffixes();
    // The preferred suffix is moved to the front. For example, content detected as PNG yields
    // "png" first, so naming can favour it.
    suffixes.removeAll(type.preferredSuffix());
    suffixes.prepend(type.preferredSuffix());
    return suffixes;
}

} // namespace

WebGrabber::WebGrabber(
    const QString& cacheFolder, const QDBusConnection& bus, ToolbarService::FolderPicker folderPicker, QObject* parent)
    : QObject(parent)
    , m_cacheFolder(cacheFolder)
    , m_bus(bus)
    , m_toolbar(bus, std::move(folderPicker))
{
}

// The answer goes out by signal, so the host on another thread receives it queued.
void WebGrabber::handle(const QJsonObject& request) { Q_EMIT answered(answer(request)); }

QJsonObject WebGrabber::answer(const QJsonObject& request)
{
    // Toolbar requests are answered entirely by the ToolbarService, which echoes the id itself.
    if (request.contains(QStringLiteral("toolbar")))
        return m_toolbar.answer(request);
    // A "hello" grab is answered ok without touching the agent. An unknown kind is quoted in the
    // error, cut to 40 characters.
    const QString grab = text(request, "grab");
    QJsonObject result;
    if (grab == QLatin1String("selection"))
        result = grabSelection(request);
    else if (grab == QLatin1String("page"))
        result = grabPage(request, false);
    else if (grab == QLatin1String("link"))
        result = grabPage(request, true);
    else if (grab == QLatin1String("picture"))
        result = grabPicture(request);
    else if (grab == QLatin1String("hello"))
        result = success();
    else
        result = failure(QStringLiteral("Unknown grab \"%1\".").arg(grab.left(40)));
    if (request.contains(QStringLiteral("id")))
        result.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
    return result;
}

WebGrabber::Page WebGrabber::pageOf(const QJsonObject& request)
{
    Page page;
    page.sourceAddress = text(request, "url");
    // When the address is cleared and no title was sent, the title ends up empty too.
    if (page.sourceAddress.contains(outbindScheme, Qt::CaseInsensitive))
        page.sourceAddress.clear();
    page.title = text(request, "title");
    if (page.title.isEmpty())
        page.title = page.sourceAddress;
    return page;
}

bool WebGrabber::ensureCacheFolder() { return QDir().mkpath(m_cacheFolder); }

// Sent with downloads: the product name followed by the agent's service base address in
// parentheses.
QString WebGrabber::userAgent()
{
    return productName + QStringLiteral(" (") + AgentSettings::instance().serviceBaseAddress() + QLatin1Char(')');
}

QJsonObject WebGrabber::grabSelection(const QJsonObject& request)
{
    const QString html = text(request, "html");
    if (html.isEmpty())
        return failure(QStringLiteral("There is no selection to grab."));
    // A failing create() means the agent could not be reached.
    AgentConnection agent(m_bus);
    if (!agent.create())
        return agentMissing();
    const Page page = pageOf(request);
    const QString name = GrabNaming::selectionName(text(request, "text"), page.title);
    // Right-to-left selections are wrapped in a right-aligned div before they are written.
    const QString content = request.value(QStringLiteral("rtl")).toBool()
        ? QStringLiteral("<div dir=rtl align=right>\r\n") + html + QStringLiteral("\r\n</div>\r\n")
        : html;
    if (!ensureCacheFolder())
        return failure(QStringLiteral("The cache folder cannot be made."));
    // Each selection gets a new file name in the cache folder.
    const QString path = CacheFileName::nextIn(m_cacheFolder);
    // The title is text: written into the morsel's head it must not become markup.
    if (!HtmlPieceWriter(true, page.title.toHtmlEscaped(), page.sourceAddress).write(path, content)) {
        // A partly written morsel is removed so no stray file stays in the cache.
        QFile::remove(path);
        return failure(QStringLiteral("The selection cannot be saved in the cache folder."));
    }
    // Width and height go through pixels(), so absent or bad sizes reach the agent as 0.
    if (!agent.grabHtmlMorsel(path, page.sourceAddress, name, pixels(request, "width"), pixels(request, "height")))
        return refused(agent, QStringLiteral("The agent did not take the selection."));
    return success();
}

QJsonObject WebGrabber::grabPage(const QJsonObject& request, bool isLink)
{
    AgentConnection agent(m_bus);
    if (!agent.create())
        return agentMissing();
    const Page page = pageOf(request);
    if (!agent.grabWebAddress(page.sourceAddress, GrabNaming::pageName(page.title), isLink))
        return refused(agent, QStringLiteral("The agent did not take the page."));
    return success();
}

QJsonObject WebGrabber::grabPicture(const QJsonObject& request)
{
    const Page page = pageOf(request);
    QString error;
    const QString path = copyPicture(request, error);
    // "copied": false tells the extension no file was made. From here on it is true, even when the
    // agent is missing or refuses.
    if (path.isEmpty()) {
        QJsonObject answer = failure(error);
        answer.insert(QStringLiteral("copied"), false);
        return answer;
    }
    AgentConnection agent(m_bus);
    QJsonObject answer;
    if (!agent.create())
        answer = agentMissing();
    else if (!agent.grabFile(path, page.sourceAddress, GrabNaming::baseName(path)))
        answer = refused(agent, QStringLiteral("The agent did not take the picture."));
    else
        answer = success();
    answer.insert(QStringLiteral("copied"), true);
    return answer;
}

QString WebGrabber::copyPicture(const QJsonObject& request, QString& error)
{
    const QString address = text(request, "src");
    if (!ensureCacheFolder()) {
        error = QStringLiteral("The cache folder cannot be made.");
        return {};
    }
    // The bytes arrive under a name of our own first; the picture's name is known once its real
    // type is.
    const QString part = m_cacheFolder + QStringLiteral("/.") + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".part");
    PictureCopy copy(userAgent());
    bool copied = false;
    // Inline "data" takes precedence over "src", which then serves only to name the file.
    if (request.contains(QStringLiteral("data"))) {
        const auto decoded = QByteArray::fromBase64Encoding(
            request.value(QStringLiteral("data")).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            error = QStringLiteral("The picture's bytes are not Base64.");
            return {};
        }
        copied = copy.fromBytes(*decoded, part);
    } else if (isFileAddress(address)) {
        // A web page must not make the user upload a file of theirs that it merely names: a local
        // picture is copied only for a page that is itself a local file.
        if (!isFileAddress(text(request, "url"))) {
            error = QStringLiteral("A web page cannot hand over a local file.");
            return {};
        }
        copied = copy.fromLocalFile(QUrl(address).toLocalFile(), part);
    } else if (isWebAddress(address)) {
        copied = copy.download(address, part);
    } else {
        error = QStringLiteral("The picture's address cannot be downloaded.");
        return {};
    }
    if (!copied) {
        error = copy.error();
        return {};
    }
    // The final name is built from the address and from the suffixes the bytes' content implies.
    const QString target = m_cacheFolder + QLatin1Char('/') + GrabNaming::pictureName(address, realSuffixes(part));
    // On failure the partial file is removed, so nothing is left under the temporary name.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        error = QStringLiteral("The picture cannot be saved in the cache folder.");
        return {};
    }
    return target;
}
