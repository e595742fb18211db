#pragma once

#include "http/faultinjector.h"
#include "http/filedownloads.h"
#include "http/uploadendpoint.h"
#include "http/webpages.h"
#include "http/webserviceendpoint.h"

#include <QString>

#include <memory>

class ServiceCore;

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
}

// The HTTP side of the service: web service, upload end point, web pages, file downloads and,
// with test faults, the loopback-only control end points under /_test/.
class LocalServer {
public:
    LocalServer(ServiceCore& core, bool testFaults);
    ~LocalServer();

    // The port bound (a free one for port 0), or -1.
    int bind(const QString& address, int port);
    // Serves until stop(); false when serving failed.
    bool serve();
    void stop();

private:
    void routeWebService();
    void routeUploads();
    void routePages();
    void routeFiles();
    void routeTestControls();
    void routeFallbacks();
    std::optional<QByteArray> readBody(const httplib::ContentReader& reader, httplib::Response& res) const;
    void sendUploadReply(const httplib::Request& req, httplib::Response& res, const QByteArray& body);

    ServiceCore& m_core;
    std::unique_ptr<FaultInjector> m_faults;
    std::unique_ptr<httplib::Server> m_server;
    WebServiceEndpoint m_webService;
    UploadEndpoint m_uploads;
    WebPages m_pages;
    FileDownloads m_downloads;
};
