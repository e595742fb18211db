#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

namespace httplib {
class Server;
}

// A loopback HTTP peer that answers every POST with one fixed body, a few bytes at a time with a pause
// between them: fast enough for any low-speed check, too slow for a deadline. Ends with the object.
class DrippingPeer {
public:
    DrippingPeer(const QByteArray& body, int bytesPerDrop, int pauseMs);
    ~DrippingPeer();
    DrippingPeer(const DrippingPeer&) = delete;
    DrippingPeer& operator=(const DrippingPeer&) = delete;

    // "http://127.0.0.1:PORT/services/WebCratesWS"
    QString endPointUrl() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::atomic<bool> m_stopping { false };
    struct Loop;
    std::unique_ptr<Loop> m_loop;
};
