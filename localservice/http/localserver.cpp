/*
 * Connects the HTTP library to the service. The constructor sets the body limit, adds a
 * pre-routing check that refuses bodies on requests other than POST, and adds an error handler
 * that words each failure to suit the address. It then registers the routes in a fixed order. POST
 * routes read their bodies only through readBody, which stops at the configured limit, and hand
 * the bytes to the web service, the upload receiver or the test controls. GET routes render pages
 * and stream stored files. The catch-all POST route is registered last, so the more specific
 * patterns are tried first.
 */
#include "http/localserver.h"

#include "http/connectiondrop.h"
#include "http/htmlpage.h"
#include "soap/soapanswer.h"
#include "soap/soapresponder.h"
#include "store/servicecore.h"

#include <httplib.h>

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace {

using httplib::ContentReader;
using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

const char* const webServicePath = "/services/WebCratesWS";
// Upper bound on a delay fault, so a test cannot hold a request thread for longer than two
// minutes.
constexpr int maxFaultDelayMs = 120000;

void setReply(Response& res, const HttpReply& reply)
{
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name.toStdString(), value.toStdString());
    res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

QString param(const Request& req, const char* name) { return QString::fromStdString(req.get_param_value(name)); }

QByteArray header(const Request& req, const char* name)
{
    return QByteArray::fromStdString(req.get_header_value(name));
}

// The whole value as received: the library's own accessor stops at a NUL.
std::optional<QByteArray> rawHeader(const Request& req, const char* name)
{
    // A request without the header gives nothing, while an empty header gives an empty array, so
    // callers can tell the two cases apart.
    const auto it = req.headers.find(name);
    if (it == req.headers.end())
        return std::nullopt;
    return QByteArray(it->second.data(), qsizetype(it->second.size()));
}

bool isLoopback(const std::string& address)
{
    return address == "::1" || address.rfind("127.", 0) == 0 || address.rfind("::ffff:127.", 0) == 0;
}

QString statusText(int status)
{
    switch (status) {
    case 413:
        return QStringLiteral("the request is larger than the service accepts");
    case 404:
        return QStringLiteral("not found");
    default:
        // For example, 400 gives "bad request (HTTP status 400)".
        return QStringLiteral("bad request (HTTP status %1)").arg(status);
    }
}

int intParam(const Request& req, const char* name, int fallback)
{
    bool ok = false;
    const int value = param(req, name).toInt(&ok);
    // A missing or non-numeric value gives the fallback: "count=x" with fallback 1 yields 1.
    return ok ? value : fallback;
}

} // namespace

LocalServer::LocalServer(ServiceCore& core, bool testFaults)
    : m_core(core)
    , m_faults(testFaults ? std::make_unique<FaultInjector>() : nullptr)
    , m_server(std::make_unique<httplib::Server>())
    , m_webService(core, m_faults.get())
    , m_uploads(core)
    , m_pages(core)
    , m_downloads(core)
{
    m_server->set_payload_max_length(size_t(core.options().bodyLimit));
    // Request bodies are read only through readBody(), which bounds them; other methods get none.
    m_server->set_pre_routing_handler([](const Request& req, Response& res) {
        // A Transfer-Encoding header or a positive Content-Length counts as a body. A GET with
        // Content-Length 10 gets a 400, and the connection is closed so the unread body is not
        // taken as the next request.
        const bool hasBody
            = req.has_header("Transfer-Encoding") || req.get_header_value<uint64_t>("Content-Length") > 0;
        if (req.method == "POST" || !hasBody)
            return HandlerResponse::Unhandled;
        res.status = 400;
        res.set_header("Connection", "close");
        res.set_content("request bodies are accepted only with POST\n", "text/plain; charset=utf-8");
        return HandlerResponse::Handled;
    });
    m_server->set_error_handler(httplib::Server::HandlerWithResponse([](const Request& req, Response& res) {
        // A handler that already filled in a body keeps it; only bare status codes get a generated
        // text.
        if (!res.body.empty())
            return HandlerResponse::Unhandled;
        // The web service path gets a SOAP client-fault envelope, upload and test paths get plain
        // text, and every other path gets an HTML page.
        if (req.path == webServicePath) {
            const SoapAnswer fault = SoapAnswer::clientFault(statusText(res.status));
            res.set_content(SoapResponder::envelope(QString(), fault).toStdString(), "text/xml; charset=utf-8");
        } else if (req.path.rfind("/upload/", 0) == 0 || req.path.rfind("/_test/", 0) == 0) {
            res.set_content(statusText(res.status).toStdString() + "\n", "text/plain; charset=utf-8");
        } else {
            HtmlPage page(statusText(res.status));
            page.addHeading(statusText(res.status));
            res.set_content(page.toUtf8().toStdString(), "text/html; charset=utf-8");
        }
        return HandlerResponse::Handled;
    }));
    routeWebService();
    routeUploads();
    routePages();
    routeFiles();
    if (m_faults)
        routeTestControls();
    routeFallbacks();
}

LocalServer::~LocalServer() = default;

int LocalServer::bind(const QString& address, int port)
{
    const std::string host = address.toStdString();
    // Port 0 lets the library choose a free port, and bind returns the chosen port. Otherwise bind
    // returns the requested port on success and -1 on failure.
    if (port == 0)
        return m_server->bind_to_any_port(host);
    return m_server->bind_to_port(host, port) ? port : -1;
}

// listen_after_bind blocks until stop() is called from another thread.
bool LocalServer::serve() { return m_server->listen_after_bind(); }

void LocalServer::stop() { m_server->stop(); }

std::optional<QByteArray> LocalServer::readBody(const ContentReader& reader, Response& res) const
{
    const size_t limit = size_t(m_core.options().bodyLimit);
    QByteArray body;
    bool tooLarge = false;
    // The reader calls the lambda once per received piece. Returning false stops the reading, and
    // complete is then false.
    const bool complete = reader([&](const char* data, size_t length) {
        if (size_t(body.size()) + length > limit) {
            tooLarge = true;
            return false;
        }
        body.append(data, qsizetype(length));
        return true;
    });
    if (complete)
        return body;
    // Going over this limit gives 413, and a 413 already on the response is kept; any other
    // incomplete read gives 400. The connection is closed because the rest of the body was not
    // read.
    res.status = tooLarge || res.status == 413 ? 413 : 400;
    res.set_header("Connection", "close");
    return std::nullopt;
}

void LocalServer::routeWebService()
{
    // SOAPAction is passed on as received, and answer builds the whole reply, faults included.
    m_server->Post(webServicePath, [this](const Request& req, Response& res, const ContentReader& reader) {
        if (const std::optional<QByteArray> body = readBody(reader, res))
            setReply(res, m_webService.answer(*body, header(req, "SOAPAction")));
    });
}

void LocalServer::routeUploads()
{
    m_server->Post("/upload/([^/]+)", [this](const Request& req, Response& res, const ContentReader& reader) {
        if (const std::optional<QByteArray> body = readBody(reader, res))
            sendUploadReply(req, res, *body);
    });
}

void LocalServer::sendUploadReply(const Request& req, Response& res, const QByteArray& body)
{
    // With no injector the directive is the default None, and the upload goes through unchanged.
    const FaultInjector::UploadDirective fault
        = m_faults ? m_faults->takeUploadFault() : FaultInjector::UploadDirective();
    switch (fault.fault) {
    // Close drops the connection before the chunk is handed to the receiver, so nothing is stored.
    case FaultInjector::UploadFault::Close:
        ConnectionDrop::drop(req.remote_addr, req.remote_port, req.local_port);
        res.status = 500;
        return;
    // NoResult answers 200 without calling the receiver, so nothing is stored.
    case FaultInjector::UploadFault::NoResult:
        setReply(res, { 200, "text/plain; charset=utf-8", "not stored (test fault)\n", {} });
        return;
    case FaultInjector::UploadFault::Delay:
        // The wait is capped at maxFaultDelayMs, and then the chunk is handled as usual.
        std::this_thread::sleep_for(std::chrono::milliseconds(qMin(fault.delayMs, maxFaultDelayMs)));
        break;
    case FaultInjector::UploadFault::Crash:
    case FaultInjector::UploadFault::Status500:
    case FaultInjector::UploadFault::Lost:
    case FaultInjector::UploadFault::None:
        break;
    }
    UploadChunk chunk;
    // matches[1] is the upload id from the route pattern. Destination and offset go through
    // rawHeader: a missing offset stays nullopt, while a missing destination becomes an empty
    // array.
    chunk.uploadId = QString::fromStdString(req.matches[1]);
    chunk.token = header(req, "QZ-Token");
    chunk.destination = rawHeader(req, "QZ-Destination").value_or(QByteArray());
    chunk.compressed = header(req, "QZ-Compressed");
    chunk.offset = rawHeader(req, "QZ-Offset");
    chunk.body = body;
    // The receiver carries out the Crash fault itself through dieAfterWrite.
    chunk.dieAfterWrite = fault.fault == FaultInjector::UploadFault::Crash;
    HttpReply reply = m_uploads.receive(chunk);
    // Lost drops the connection only after receive, so the chunk is stored but no answer reaches
    // the client.
    if (fault.fault == FaultInjector::UploadFault::Lost) {
        ConnectionDrop::drop(req.remote_addr, req.remote_port, req.local_port);
        res.status = 500;
        return;
    }
    // Status500 changes only a success; a refused chunk keeps its own status.
    if (fault.fault == FaultInjector::UploadFault::Status500 && reply.status == 200)
        reply.status = 500;
    setReply(res, reply);
}

void LocalServer::routePages()
{
    // Each page builder gets the request, and its reply is copied into the response. The inner
    // lambda holds its own copy of the builder because it runs long after this call returns.
    auto get = [this](const char* pattern, std::function<HttpReply(const Request&)> page) {
        m_server->Get(pattern, [page](const Request& req, Response& res) { setReply(res, page(req)); });
    };
    get("/", [this](const Request&) { return m_pages.home(); });
    get("/SignInAction\\.qz", [this](const Request& req) { return m_pages.signIn(param(req, "token")); });
    get("/NewAccountAction\\.qz", [this](const Request&) { return m_pages.newAccount(); });
    get("/forgotpassword/?", [this](const Request&) { return m_pages.forgotPassword(); });
    get("/help/([^/]+)", [this](const Request& req) { return m_pages.help(QString::fromStdString(req.matches[1])); });
    get("/webfolder/([^/]+)/?", [this](const Request& req) {
        return m_pages.folder(QString::fromStdString(req.matches[1]), param(req, "token"));
    });
    get("/_t_(?:/(.*?))?/?", [this](const Request& req) {
        // The tag path after /_t_ is optional; without it, matches[1] is empty.
        return m_pages.tags(QString::fromStdString(req.matches[1]), param(req, "token"));
    });
    get("/socialkin/?", [this](const Request& req) { return m_pages.socialKin(param(req, "token")); });
    get("/+SlideShowEditorAction\\.qz",
        [this](const Request& req) { return m_pages.slideshowEditor(param(req, "folderUUID"), param(req, "token")); });
    get("/download/video\\.jsp", [this](const Request&) { return m_pages.videoDownload(); });
}

void LocalServer::routeFiles()
{
    m_server->Get("/files/([0-9]+)/(.+)", [this](const Request& req, Response& res) {
        const QString destination = QString::fromStdString(req.matches[2]);
        FileDownloads::Refusal refusal = FileDownloads::Refusal::NotFound;
        // The pattern lets only digits reach here. A number too large for qint64 makes toLongLong
        // return 0.
        const auto found = m_downloads.find(
            QString::fromStdString(req.matches[1]).toLongLong(), destination, param(req, "token"), &refusal);
        // The file is shared with the content provider, which runs after this handler returns, so
        // the file has to outlive the handler.
        auto file = std::make_shared<QFile>(found ? found->path : QString());
        // A found file that fails to open is reported as not found, because the refusal is still
        // NotFound.
        if (!found || !file->open(QIODevice::ReadOnly)) {
            setReply(res, refusal == FileDownloads::Refusal::Forbidden ? WebPages::forbidden() : WebPages::notFound());
            return;
        }
        res.set_header("X-Content-Type-Options", "nosniff");
        if (!found->inline_) {
            // The name is percent-encoded in the filename* form, so non-ASCII names survive in the
            // header.
            const QString name = QFileInfo(destination).fileName();
            res.set_header(
                "Content-Disposition", "attachment; filename*=UTF-8''" + HtmlPage::encoded(name).toStdString());
        }
        res.set_content_provider(size_t(file->size()), found->contentType.toStdString(),
            [file](size_t offset, size_t length, httplib::DataSink& sink) {
                // The library asks for data by offset. Each call seeks there and writes at most 64
                // KiB, and an empty read or a failed write ends the transfer.
                if (!file->seek(qint64(offset)))
                    return false;
                const QByteArray chunk = file->read(qint64(qMin<size_t>(length, 65536)));
                return !chunk.isEmpty() && sink.write(chunk.constData(), size_t(chunk.size()));
            });
    });
}

void LocalServer::routeTestControls()
{
    auto control = [this](const char* pattern, std::function<HttpReply(const Request&)> action) {
        m_server->Post(pattern, [this, action](const Request& req, Response& res, const ContentReader& reader) {
            // The body is still read, within the limit, even though the controls take their values
            // from the parameters.
            if (!readBody(reader, res))
                return;
            // Only loopback callers reach the action; others get 403, after their body has been
            // read.
            setReply(res,
                isLoopback(req.remote_addr) ? action(req) : HttpReply { 403, "text/plain", "loopback only\n", {} });
        });
    };
    control("/_test/upload-faults", [this](const Request& req) {
        // count defaults to 1, while ms and after default to 0.
        if (!m_faults->setUploadFaults(
                param(req, "mode"), intParam(req, "count", 1), intParam(req, "ms", 0), intParam(req, "after", 0)))
            return HttpReply { 400, "text/plain", "unknown mode\n", {} };
        return HttpReply { 200, "text/plain", "OK\n", {} };
    });
    control("/_test/operation-fault", [this](const Request& req) {
        if (param(req, "op").isEmpty())
            return HttpReply { 400, "text/plain", "op is missing\n", {} };
        // Without a count parameter the fault stays until reset, because a count of -1 never
        // counts down.
        m_faults->setOperationFault(param(req, "op"), param(req, "text"), intParam(req, "count", -1));
        return HttpReply { 200, "text/plain", "OK\n", {} };
    });
    control("/_test/reset", [this](const Request&) {
        m_faults->reset();
        return HttpReply { 200, "text/plain", "OK\n", {} };
    });
    // This route is a GET, so it takes no body. It returns the raw bytes kept by recordRequest,
    // labelled as XML.
    m_server->Get("/_test/last-request", [this](const Request& req, Response& res) {
        if (!isLoopback(req.remote_addr)) {
            setReply(res, { 403, "text/plain", "loopback only\n", {} });
            return;
        }
        setReply(res, { 200, "text/xml; charset=utf-8", m_faults->lastRequest(), {} });
    });
}

void LocalServer::routeFallbacks()
{
    // Unknown POST addresses still have their body read within the limit before the 404.
    m_server->Post(".*", [this](const Request&, Response& res, const ContentReader& reader) {
        // When the read fails, the 413 or 400 set by readBody stays. Only a complete body gets the
        // 404, which the error handler then words.
        if (readBody(reader, res))
            res.status = 404;
    });
}
