/*
 * A test client for the local service that builds requests by hand. perform sends each libcurl
 * request and gathers body and header bytes into an HttpResult, and get, post and the SOAP helpers
 * build on it. rawPost skips libcurl and writes the request itself over a TCP socket to 127.0.0.1.
 * envelope writes SOAP messages as text: parameters go inside the operation element, and arrays
 * from stringArray and intArray follow it and are reached by href. resultText and faultString read
 * answers back from the first child of the SOAP Body. The conveniences chain these calls: login's
 * token feeds folder creation and the upload steps.
 */
#include "servicetestclient.h"

#include <QDomDocument>
#include <QDomElement>
#include <QScopeGuard>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <curl/curl.h>
#include <zlib.h>

namespace {

// SOAP 1.1 envelope namespace; both the Body lookup and the Fault check compare against it, so
// elements of any other namespace are ignored.
const QString envNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Serves as both the write and the header callback of libcurl: it appends size * count bytes to
// the QByteArray given as user data and returns that same count, since any other return makes
// libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Parses with namespace processing on and looks only at direct children of the root for Body; a
// body that is not XML, or one without a Body, gives a null element, and the callers then return
// empty text.
QDomElement bodyChild(const HttpResult& result)
{
    QDomDocument doc;
    if (!doc.setContent(result.body, true))
        return {};
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.namespaceURI() == envNs && e.localName() == u"Body")
            return e.firstChildElement();
    }
    return {};
}

} // namespace

bool HttpResult::hasHeader(const QByteArray& name) const
{
    // The header block holds CRLF lines, so splitting on '\n' leaves a trailing '\r' that the
    // prefix test ignores; the name is matched case-insensitively and must be followed by a colon,
    // so "Content" does not match "Content-Type".
    for (const QByteArray& line : headers.split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':'))
            return true;
    }
    return false;
}

ServiceTestClient::ServiceTestClient(const QString& baseAddress)
    : m_base(baseAddress)
{
}

HttpResult ServiceTestClient::perform(
    const QString& path, const QByteArray* body, const QList<QByteArray>& headers) const
{
    HttpResult result;
    CURL* curl = curl_easy_init();
    const QByteArray url = (m_base + path).toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    // Sixty seconds for the whole transfer; a timeout shows up as transportOk false.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // Sends the path without libcurl squashing "../" or "/./", so tests can put such paths in
    // front of the service.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_slist* list = nullptr;
    for (const QByteArray& header : headers)
        list = curl_slist_append(list, header.constData());
    // An empty "Expect:" removes libcurl's "Expect: 100-continue" on larger POST bodies, so the
    // body goes out at once without waiting for an interim answer.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS, so the body must live until curl_easy_perform returns;
        // here it is the caller's object. The explicit size lets bodies with NUL bytes, such as
        // compressed chunks, go out whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
    }
    // Any libcurl error, timeouts included, gives transportOk false; the status is still read and
    // stays 0 when no response arrived.
    result.transportOk = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return result;
}

HttpResult ServiceTestClient::get(const QString& path) const { return perform(path, nullptr, {}); }

HttpResult ServiceTestClient::post(const QString& path, const QByteArray& body, const QList<QByteArray>& headers) const
{
    return perform(path, &body, headers);
}

// The operation element sits in namespace urn:PavoNS under prefix m, and parameters are
// unqualified children. A reference parameter becomes an empty element whose href points at an
// array written after the operation. For example, Members href="#id1" goes with stringArray(1,
// ...), which carries id="id1".
QByteArray ServiceTestClient::envelope(const QString& operation, const QList<SoapParam>& params, const QString& arrays)
{
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
        "<soap:Body><m:%1 xmlns:m=\"urn:PavoNS\">")
                       .arg(operation);
    for (const SoapParam& param : params) {
        if (param.reference)
            text += QStringLiteral("<%1 href=\"%2\"/>").arg(param.name, param.value);
        else
            text += QStringLiteral("<%1>%2</%1>").arg(param.name, param.value.toHtmlEscaped());
    }
    // `arrays` is inserted raw inside Body, after the closing operation tag.
    text += QStringLiteral("</m:%1>%2</soap:Body></soap:Envelope>").arg(operation, arrays);
    return text.toUtf8();
}

HttpResult ServiceTestClient::soap(
    const QString& operation, const QList<SoapParam>& params, const QString& arrays, const QByteArray& soapAction) const
{
    // A null soapAction, which is the default, gives the quoted "urn:PavoNS.<operation>"; an empty
    // but non-null one is sent as given, so a test can send a blank SOAPAction.
    const QByteArray action = soapAction.isNull() ? "\"urn:PavoNS." + operation.toUtf8() + '"' : soapAction;
    return post(QStringLiteral("services/WebCratesWS"), envelope(operation, params, arrays),
        { "Content-Type: text/xml; charset=utf-8", "SOAPAction: " + action });
}

QString ServiceTestClient::stringArray(int id, const QStringList& items)
{
    // arrayType carries the item count; for example, id 1 with two items gives id="id1" and
    // "xsd:string[2]".
    QString text
        = QStringLiteral("<soapenc:Array id=\"id%1\" soapenc:arrayType=\"xsd:string[%2]\">").arg(id).arg(items.size());
    for (const QString& item : items)
        text += QStringLiteral("<Item>%1</Item>").arg(item.toHtmlEscaped());
    return text + QStringLiteral("</soapenc:Array>");
}

QString ServiceTestClient::intArray(int id, const QList<qint64>& items)
{
    QString text
        = QStringLiteral("<soapenc:Array id=\"id%1\" soapenc:arrayType=\"xsd:int[%2]\">").arg(id).arg(items.size());
    for (const qint64 item : items)
        text += QStringLiteral("<Item>%1</Item>").arg(item);
    return text + QStringLiteral("</soapenc:Array>");
}

QString ServiceTestClient::base64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

QString ServiceTestClient::resultText(const HttpResult& result)
{
    // Result is found by tag name under the first Body child, without a namespace check; if it is
    // missing, the text comes back empty.
    return bodyChild(result).firstChildElement(QStringLiteral("Result")).text();
}

QString ServiceTestClient::faultString(const HttpResult& result)
{
    const QDomElement fault = bodyChild(result);
    // Only a Fault element in the envelope namespace counts; a normal answer yields an empty text.
    if (fault.localName() != u"Fault" || fault.namespaceURI() != envNs)
        return {};
    return fault.firstChildElement(QStringLiteral("faultstring")).text();
}

QString ServiceTestClient::login(const QString& email, const QString& password) const
{
    // Parameters given an empty value are sent as empty elements.
    const HttpResult result = soap(QStringLiteral("Login"),
        { { QStringLiteral("UserID"), email }, { QStringLiteral("Password"), password },
            { QStringLiteral("ClientVersion"), QStringLiteral("1.108") }, { QStringLiteral("FoldersChangeTime"), {} },
            { QStringLiteral("LastMessagesTime"), {} }, { QStringLiteral("ExtraInfo"), {} } });
    QDomDocument doc;
    // The Result text is itself XML, so it is parsed a second time and Token is taken from its
    // root; a status other than 200, or text that does not parse, gives an empty token.
    if (result.status != 200 || !doc.setContent(resultText(result)))
        return {};
    return doc.documentElement().firstChildElement(QStringLiteral("Token")).text();
}

QString ServiceTestClient::createFolder(const QString& token, const QString& name, const QString& webName) const
{
    const HttpResult result = soap(QStringLiteral("CreateNewFolder"),
        { { QStringLiteral("Token"), token }, { QStringLiteral("Name"), name },
            { QStringLiteral("Description"), QStringLiteral("about ") + name },
            { QStringLiteral("FolderURL"), webName },
            { QStringLiteral("FolderInfo"), base64("<?xml version='1.0' encoding='utf-8'?><info t=\"one two\"/>") },
            { QStringLiteral("ExtraInfo"), {} } });
    QDomDocument doc;
    if (result.status != 200 || !doc.setContent(resultText(result)))
        return {};
    return doc.documentElement().firstChildElement(QStringLiteral("UUID")).text();
}

QString ServiceTestClient::uploadStart(
    const QString& token, const QString& folder, const QString& docName, const QString& fileName, qint64 docSize) const
{
    const HttpResult result = soap(QStringLiteral("UploadStart"),
        { { QStringLiteral("Token"), token }, { QStringLiteral("DocName"), docName },
            { QStringLiteral("FileName"), fileName }, { QStringLiteral("FolderUUID"), folder },
            { QStringLiteral("DocSize"), QString::number(docSize) }, { QStringLiteral("ExtraInfo"), {} } });
    // The Result text is the upload id, which uploadChunk and uploadEnd then take.
    return result.status == 200 ? resultText(result) : QString();
}

HttpResult ServiceTestClient::uploadChunk(const QString& uploadId, const QString& token, const QByteArray& destination,
    const QByteArray& bytes, bool compressed, qint64 offset) const
{
    // A chunk is the raw POST body, with its metadata in QZ- headers; compression happens here, so
    // callers pass plain bytes.
    QList<QByteArray> headers { "QZ-Token: " + token.toUtf8(), "QZ-Destination: " + destination };
    if (compressed)
        headers.append("QZ-Compressed: 1");
    if (offset >= 0)
        headers.append("QZ-Offset: " + QByteArray::number(offset));
    return post(QStringLiteral("upload/") + uploadId, compressed ? zlibCompress(bytes) : bytes, headers);
}

HttpResult ServiceTestClient::rawPost(const QString& path, const QByteArray& headerLines, const QByteArray& body) const
{
    HttpResult result;
    const QUrl base(m_base);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Only the port is taken from the base address; the connection always goes to 127.0.0.1.
    address.sin_port = htons(quint16(base.port()));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return result;
    // "Connection: close" makes the server close after answering, which ends the read loop below;
    // Content-Length follows the body size, and the header lines go in verbatim before the blank
    // line.
    const QByteArray request = "POST /" + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + headerLines + "\r\n" + body;
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a short or failed send returns with
    // transportOk false.
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return result;
    QByteArray answer;
    char buffer[4096];
    // Reads until the server closes the connection or recv fails.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, qsizetype(got));
    // The headers end at the first blank line; an answer without one counts as no answer, and
    // transportOk stays false.
    const qsizetype split = answer.indexOf("\r\n\r\n");
    if (split < 0)
        return result;
    result.transportOk = true;
    result.headers = answer.left(split);
    result.body = answer.mid(split + 4);
    // The status is the second word of the first line; for example, "HTTP/1.1 413 Payload Too
    // Large" gives 413, and a non-number gives 0.
    const QList<QByteArray> statusLine = result.headers.left(result.headers.indexOf('\r')).split(' ');
    result.status = statusLine.size() > 1 ? statusLine[1].toLong() : 0;
    return result;
}

HttpResult ServiceTestClient::uploadEnd(const QString& token, const QString& uploadId, const QString& documentXml) const
{
    return soap(QStringLiteral("UploadEnd"),
        { { QStringLiteral("Token"), token }, { QStringLiteral("UploadID"), uploadId },
            { QStringLiteral("DocInfo"), base64(documentXml.toUtf8()) }, { QStringLiteral("ExtraInfo"), {} } });
}

HttpResult ServiceTestClient::setMembers(const QString& token, const QString& folder, const QStringList& members) const
{
    // Members is passed by reference to the string array with id 1, which is written after the
    // operation element.
    return soap(QStringLiteral("SetMembers"),
        { { QStringLiteral("Token"), token }, { QStringLiteral("FolderUUID"), folder },
            { QStringLiteral("Members"), QStringLiteral("#id1"), true }, { QStringLiteral("ExtraInfo"), {} } },
        stringArray(1, members));
}

QByteArray ServiceTestClient::zlibCompress(const QByteArray& bytes)
{
    // compressBound gives the worst-case size; compress2 writes the real length back, and the
    // buffer is cut to it. The output is zlib format, not raw deflate or gzip.
    uLongf length = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.constData()),
        uLong(bytes.size()), Z_DEFAULT_COMPRESSION);
    out.resize(qsizetype(length));
    return out;
}
