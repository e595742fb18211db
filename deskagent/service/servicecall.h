#pragma once

#include "service/connectionsettings.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>
#include <memory>

class HttpPost;

Q_DECLARE_LOGGING_CATEGORY(lcService)

// One SOAP 1.1 RPC exchange with the service's web service. Made fresh for every operation and
// discarded after it: connect, begin, add the parameters in order, send, then read the result.
// A failed connect or send leaves the reason in errorText() (a fault's text cut to a few hundred
// characters; the whole of it only on the "vistrel.service" debug category).
class ServiceCall {
public:
    ServiceCall();
    ~ServiceCall();
    ServiceCall(const ServiceCall&) = delete;
    ServiceCall& operator=(const ServiceCall&) = delete;

    bool connect(const ConnectionSettings& settings);
    bool begin(const QString& operationName, bool declareEncoding);
    void addText(const QString& name, const QString& value);
    void addReference(const QString& name, const QString& id);
    void addBinary(const QString& name, const QByteArray& bytes);
    void addUtf8(const QString& name, const QString& text);
    bool send(const QString& trailingXml = QString());

    QString resultText() const { return m_resultText; }
    QString errorText() const { return m_errorText; }
    // The service could not be reached at all: no web library, or no connection to the peer.
    bool connectionFailed() const { return m_connectionFailed; }
    // The message as sent (or being built).
    const QByteArray& requestMessage() const { return m_message; }

    static QString stringArrayXml(long id, const QStringList& items);
    static QString intArrayXml(long id, const QList<qint32>& items);

    static const QString methodNamespace;

    // Reads an answer as send() does (the fuzz target feeds it directly); `status` only goes into the
    // error text.
    bool readAnswer(const QByteArray& answer, long status);

private:
    bool fail(const QString& text);

    std::unique_ptr<HttpPost> m_http;
    QByteArray m_message;
    QBuffer m_buffer;
    QXmlStreamWriter m_writer;
    QString m_resultText;
    QString m_errorText;
    bool m_connectionFailed = false;
};
