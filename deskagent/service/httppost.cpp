#include "httppost.h"

#include <curl/curl.h>
#include <mutex>

namespace {

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
{
    initialiseCurlOnce();
    m_curl = curl_easy_init();
}

HttpPost::~HttpPost()
{
    curl_slist_free_all(m_headerList);
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

void HttpPost::setUrl(const QString& url) { m_url = url.toUtf8(); }

void HttpPost::setProxy(const QString& host, const QString& port)
{
    m_proxy = host.isEmpty() ? QByteArray() : (port.isEmpty() ? host : host + u':' + port).toUtf8();
}

void HttpPost::addHeader(const QByteArray& line) { m_headerList = curl_slist_append(m_headerList, line.constData()); }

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
    m_body.clear();
    m_headers.clear();
    m_status = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
    curl_easy_setopt(m_curl, CURLOPT_PROXY, m_proxy.constData()); // "" disables the environment's proxy
    curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headerList);
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, "Vistrel");
    curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    // A dead peer must never hang a thread for good.
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &HttpPost::collect);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_body);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &HttpPost::collect);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &m_headers);

    const CURLcode code = curl_easy_perform(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) {
        m_connectionFailed = isConnectionFailure(code);
        m_errorText = QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(code));
        return false;
    }
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &m_status);
    return true;
}
