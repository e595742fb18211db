#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace httplib {
class Server;
}

// A loopback HTTP peer that answers every POST with one fixed body: for answers the real service
// never gives (broken envelopes, odd results), so the client's handling of them can be tested.
class CannedPeer {
public:
    explicit CannedPeer(const QByteArray& body, int status = 200);
    ~CannedPeer();
    CannedPeer(const CannedPeer&) = delete;
    CannedPeer& operator=(const CannedPeer&) = delete;

    // "http://127.0.0.1:PORT/services/WebCratesWS"
    QString endPointUrl() const;
    // A SOAP envelope whose Body holds `bodyXml`.
    static QByteArray envelope(const QByteArray& bodyXml);
    // A SOAP answer whose result element holds `text`, escaped.
    static QByteArray resultEnvelope(const QString& text);

private:
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    struct Loop;
    std::unique_ptr<Loop> m_loop;
};
