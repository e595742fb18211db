#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class CurlLibrary;
typedef void CURL;
struct curl_slist;

// One blocking HTTP POST over a fresh libcurl handle: no redirects, no reuse, bounded waits.
class HttpPost {
public:
    HttpPost();
    ~HttpPost();
    HttpPost(const HttpPost&) = delete;
    HttpPost& operator=(const HttpPost&) = delete;

    // False when libcurl could not be loaded or made no handle; errorText() then says why when it knows.
    bool isValid() const { return m_handle != nullptr; }
    // The longest the whole exchange may take, connecting included; 0 sets no limit.
    void setTimeLimit(qint64 milliseconds);
    void setUrl(const QString& url);
    // An empty host means no proxy at all, whatever the environment says.
    void setProxy(const QString& host, const QString& port);
    void addHeader(const QByteArray& line);

    // False when the exchange did not complete; errorText() then says why.
    bool perform(const QByteArray& body);

    long status() const { return m_status; }
    const QByteArray& responseBody() const { return m_body; }
    const QByteArray& responseHeaders() const { return m_headers; }
    QString errorText() const { return m_errorText; }
    // The peer could not be reached at all (as opposed to a broken answer).
    bool connectionFailed() const { return m_connectionFailed; }

    static constexpr qsizetype maxResponseSize = 64 * 1024 * 1024;

private:
    static size_t collect(char* data, size_t size, size_t count, void* target);

    const CurlLibrary* m_library;
    CURL* m_handle = nullptr;
    curl_slist* m_headerList = nullptr;
    QByteArray m_url;
    QByteArray m_proxy;
    QByteArray m_body;
    QByteArray m_headers;
    long m_status = 0;
    qint64 m_timeLimitMs = 0;
    QString m_errorText;
    bool m_connectionFailed = false;
};
