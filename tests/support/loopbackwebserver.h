#pragma once

// A web server for a test's own pages: cpp-httplib on a loopback port of its own, serving on a thread
// of its own from construction to destruction. The routes are entered by the function given, before
// the first request can arrive.
#include <QString>

#include <functional>
#include <httplib.h>
#include <thread>

class LoopbackWebServer {
public:
    explicit LoopbackWebServer(const std::function<void(httplib::Server&)>& routes)
    {
        routes(m_server);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~LoopbackWebServer()
    {
        m_server.stop();
        m_thread.join();
    }
    LoopbackWebServer(const LoopbackWebServer&) = delete;
    LoopbackWebServer& operator=(const LoopbackWebServer&) = delete;

    int port() const { return m_port; }
    QString address(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};
