/*
 * Runs a cpp-httplib server on a loopback port in its own thread, answering every POST with the
 * body and status given at construction. Also builds SOAP envelopes to use as such bodies.
 */
#include "cannedpeer.h"

#include <httplib.h>
#include <thread>

struct CannedPeer::Loop {
    std::thread thread;
};

CannedPeer::CannedPeer(const QByteArray& body, int status)
    : m_server(std::make_unique<httplib::Server>())
    , m_loop(std::make_unique<Loop>())
{
    // The body is captured as a std::string, so the handler on the server thread holds its own
    // copy of the text.
    m_server->Post(".*", [body = body.toStdString(), status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "text/xml; charset=utf-8");
    });
    // The port is bound before the thread starts, so m_port is known once the constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    // Connections wait in the backlog until the loop accepts them.
    m_loop->thread = std::thread([this] { m_server->listen_after_bind(); });
}

CannedPeer::~CannedPeer()
{
    // stop makes listen_after_bind return, which lets the join finish.
    m_server->stop();
    m_loop->thread.join();
}

QString CannedPeer::endPointUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/services/WebCratesWS").arg(m_port);
}

QByteArray CannedPeer::envelope(const QByteArray& bodyXml)
{
    return "<?xml version=\"1.0\"?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>" + bodyXml
        + "</S:Body></S:Envelope>";
}

QByteArray CannedPeer::resultEnvelope(const QString& text)
{
    // The text is HTML-escaped, so characters such as < and & stay inside the Result element as
    // text.
    return envelope(
        "<m:Response xmlns:m=\"urn:PavoNS\"><Result>" + text.toHtmlEscaped().toUtf8() + "</Result></m:Response>");
}
