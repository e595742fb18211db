/*
 * Runs a loopback cpp-httplib server on its own thread whose POST answers stream a fixed body
 * through a content provider. Each call sends at most bytesPerDrop bytes after a pause of pauseMs,
 * until the body is sent, the client leaves or the peer is destroyed.
 */
#include "drippingpeer.h"

#include <httplib.h>
#include <thread>

struct DrippingPeer::Loop {
    std::thread thread;
};

DrippingPeer::DrippingPeer(const QByteArray& body, int bytesPerDrop, int pauseMs)
    : m_server(std::make_unique<httplib::Server>())
    , m_loop(std::make_unique<Loop>())
{
    m_server->Post(".*",
        [this, body = body.toStdString(), bytesPerDrop, pauseMs](const httplib::Request&, httplib::Response& response) {
            // The provider is called again with each next offset. For example, a 10-byte body at 4
            // bytes per drop goes out as 4, 4 and 2 bytes, each after one pause.
            response.set_content_provider(body.size(), "text/xml; charset=utf-8",
                [this, body, bytesPerDrop, pauseMs](size_t offset, size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                    // The min keeps the last drop from reading past the end of the body.
                    const size_t length = std::min(size_t(bytesPerDrop), body.size() - offset);
                    // A write fails once the client has gone; the peer then stops as well.
                    return !m_stopping && sink.write(body.data() + offset, length);
                });
        });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_loop->thread = std::thread([this] { m_server->listen_after_bind(); });
}

DrippingPeer::~DrippingPeer()
{
    // m_stopping is set before stop, so a provider that is in a pause gives up when the pause ends
    // instead of writing on. The join may therefore wait up to one pause.
    m_stopping = true;
    m_server->stop();
    m_loop->thread.join();
}

QString DrippingPeer::endPointUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/services/WebCratesWS").arg(m_port);
}
