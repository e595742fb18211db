#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One HTTP exchange as the tests see it.
struct HttpResult {
    bool transportOk = false; // false: no answer at all (connection refused or closed)
    long status = 0;
    QByteArray headers; // raw header block
    QByteArray body;

    bool hasHeader(const QByteArray& name) const;
};

struct SoapParam {
    QString name;
    QString value;
    bool reference = false; // value is then the href, e.g. "#id1"
};

// A plain client of the local service for the tests: raw HTTP through libcurl and SOAP messages
// written by hand, so the tests do not share code with the service they check.
class ServiceTestClient {
public:
    explicit ServiceTestClient(const QString& baseAddress);

    HttpResult get(const QString& path) const;
    HttpResult post(const QString& path, const QByteArray& body, const QList<QByteArray>& headers = {}) const;

    // A SOAP call; `arrays` is written after the operation element; `soapAction` defaults to the right one.
    HttpResult soap(const QString& operation, const QList<SoapParam>& params, const QString& arrays = {},
        const QByteArray& soapAction = {}) const;
    static QByteArray envelope(const QString& operation, const QList<SoapParam>& params, const QString& arrays = {});
    static QString stringArray(int id, const QStringList& items);
    static QString intArray(int id, const QList<qint64>& items);
    static QString base64(const QByteArray& bytes);

    // The Result text of a SOAP answer, or the faultstring of a fault (empty when there is none).
    static QString resultText(const HttpResult& result);
    static QString faultString(const HttpResult& result);

    // Conveniences; each returns an empty text on failure.
    QString login(const QString& email, const QString& password) const;
    QString createFolder(const QString& token, const QString& name, const QString& webName = {}) const;
    // `docSize`: the size announced for all the upload's files; the default leaves room for any test.
    QString uploadStart(const QString& token, const QString& folder, const QString& docName, const QString& fileName,
        qint64 docSize = 64 * 1024 * 1024) const;
    // `offset` < 0: no "QZ-Offset" header, as an older client sends.
    HttpResult uploadChunk(const QString& uploadId, const QString& token, const QByteArray& destination,
        const QByteArray& bytes, bool compressed = false, qint64 offset = -1) const;
    // A POST written byte for byte on a plain socket: `headerLines` (each ending in CRLF) go out as
    // given, even with bytes that libcurl would not send.
    HttpResult rawPost(const QString& path, const QByteArray& headerLines, const QByteArray& body) const;
    HttpResult uploadEnd(const QString& token, const QString& uploadId, const QString& documentXml) const;
    HttpResult setMembers(const QString& token, const QString& folder, const QStringList& members) const;

    static QByteArray zlibCompress(const QByteArray& bytes);

private:
    HttpResult perform(const QString& path, const QByteArray* body, const QList<QByteArray>& headers) const;

    QString m_base;
};
