/*
 * Runs one blocking HTTP POST through libcurl, reached only through CurlLibrary. The constructor
 * gets the library and one easy handle. The setters keep the address, proxy, headers and time
 * limit as UTF-8 bytes. perform() applies every option to the handle again, runs the transfer, and
 * collects the body and the headers into size-capped buffers. Failures leave their text in
 * m_errorText. The destructor frees the header list and the handle only when the library was
 * loaded.
 */
#include "service/httppost.h"

#include "service/curllibrary.h"

namespace {

// These codes mean the peer was never reached, and a malformed address counts among them. Every
// other failure, timeouts included, is reported as a broken exchange.
bool isConnectionFailure(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_URL_MALFORMAT:
        return true;
    default:
        return false;
    }
}

}

HttpPost::HttpPost()
    : m_library(CurlLibrary::instance())
{
    // A handle is only asked for when the library loaded. isValid() looks at the handle alone, so
    // a missing library also makes the object invalid.
    m_handle = m_library ? m_library->easyInit() : nullptr;
    if (!m_library)
        m_errorText = CurlLibrary::loadError();
    else if (!m_handle)
        m_errorText = QStringLiteral("the web library could not make a connection handle");
}

HttpPost::~HttpPost()
{
    // Without a library nothing was made: addHeader() appends only when a library exists.
    if (!m_library)
        return;
    m_library->slistFreeAll(m_headerList);
    if (m_handle)
        m_library->easyCleanup(m_handle);
}

void HttpPost::setTimeLimit(qint64 milliseconds) { m_timeLimitMs = milliseconds; }

void HttpPost::setUrl(const QString& url) { m_url = url.toUtf8(); }

void HttpPost::setProxy(const QString& host, const QString& port)
{
    // For example, host "proxy" and port "8080" give "proxy:8080", and an empty port gives just
    // "proxy".
    m_proxy = host.isEmpty() ? QByteArray() : (port.isEmpty() ? host : host + u':' + port).toUtf8();
}

void HttpPost::addHeader(const QByteArray& line)
{
    if (m_library)
        m_headerList = m_library->slistAppend(m_headerList, line.constData());
}

// Serves both the body and the header callback, and `target` selects the buffer. For example, a
// buffer 10 bytes short of the cap that is offered a 16-byte chunk returns 0. libcurl then stops
// with a write error.
size_t HttpPost::collect(char* data, size_t size, size_t count, void* target)
{
    auto* buffer = static_cast<QByteArray*>(target);
    const size_t length = size * count;
    if (buffer->size() + qsizetype(length) > maxResponseSize)
        return 0; // aborts the transfer: no peer gets to fill our memory
    buffer->append(data, qsizetype(length));
    return length;
}

bool HttpPost::perform(const QByteArray& body)
{
    // Reset so that a second perform() on the same object does not mix answers.
    m_body.clear();
    m_headers.clear();
    m_status = 0;
    // The error buffer lives only for this call, so it is detached again once the transfer ends.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Expects a valid object: the library and the handle are used unchecked. Every option is set
    // on each call.
    m_library->easySetopt(m_handle, CURLOPT_URL, m_url.constData());
    m_library->easySetopt(m_handle, CURLOPT_PROXY, m_proxy.constData()); // "" disables the environment's proxy
    m_library->easySetopt(m_handle, CURLOPT_POST, 1L);
    m_library->easySetopt(m_handle, CURLOPT_POSTFIELDS, body.constData());
    // The size is given explicitly, so a body holding zero bytes is sent whole rather than cut at
    // the first one.
    m_library->easySetopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    m_library->easySetopt(m_handle, CURLOPT_HTTPHEADER, m_headerList);
    m_library->easySetopt(m_handle, CURLOPT_USERAGENT, "Vistrel");
    m_library->easySetopt(m_handle, CURLOPT_FOLLOWLOCATION, 0L);
    m_library->easySetopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    // A dead peer must never hang a thread for good.
    m_library->easySetopt(m_handle, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer slower than 1 byte per second for 60 seconds is aborted.
    m_library->easySetopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    m_library->easySetopt(m_handle, CURLOPT_LOW_SPEED_TIME, 60L);
    // A peer that keeps sending a trickle passes the low-speed check: only a deadline ends it.
    m_library->easySetopt(m_handle, CURLOPT_TIMEOUT_MS, long(m_timeLimitMs));
    m_library->easySetopt(m_handle, CURLOPT_ERRORBUFFER, errorBuffer);
    m_library->easySetopt(m_handle, CURLOPT_WRITEFUNCTION, &HttpPost::collect);
    m_library->easySetopt(m_handle, CURLOPT_WRITEDATA, &m_body);
    m_library->easySetopt(m_handle, CURLOPT_HEADERFUNCTION, &HttpPost::collect);
    m_library->easySetopt(m_handle, CURLOPT_HEADERDATA, &m_headers);

    const CURLcode code = m_library->easyPerform(m_handle);
    m_library->easySetopt(m_handle, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) {
        m_connectionFailed = isConnectionFailure(code);
        // The handle's detailed message is preferred. When the buffer stayed empty, the generic
        // text for the code is used.
        m_errorText = QString::fromUtf8(*errorBuffer ? errorBuffer : m_library->easyStrerror(code));
        return false;
    }
    // The status is read only after a completed exchange. After a failure it stays 0 from the
    // reset above.
    m_library->easyGetinfo(m_handle, CURLINFO_RESPONSE_CODE, &m_status);
    return true;
}
