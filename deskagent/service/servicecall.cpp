#include "service/servicecall.h"

#include "core/xmlshapecheck.h"
#include "service/agentstrings.h"
#include "service/httppost.h"

#include "core/xmlrecordreader.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QXmlStreamReader>

// Quiet unless QT_LOGGING_RULES asks for it.
Q_LOGGING_CATEGORY(lcService, "vistrel.service", QtInfoMsg)

const QString ServiceCall::methodNamespace = QStringLiteral("urn:PavoNS");

namespace {

const QString envelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString encodingNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString schemaNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString instanceNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// A fault text is shown to the user up to this length; the whole of it goes to the debug category.
constexpr qsizetype shownFaultLength = 400;

// Only blanks, carriage returns, line feeds and tabs are trimmed from a fault text.
QString trimFaultText(const QString& text)
{
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text.at(first)))
        ++first;
    while (last > first && isBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

bool isNamed(const QXmlStreamReader& reader, const QString& namespaceUri, const QString& localName)
{
    return reader.namespaceUri() == namespaceUri && reader.name() == localName;
}

// Moves the reader to the first child element of the current one that has this local name.
bool findChild(QXmlStreamReader& reader, const QString& localName)
{
    while (reader.readNextStartElement()) {
        if (reader.name() == localName)
            return true;
        reader.skipCurrentElement();
    }
    return false;
}

// The fault's text as the user sees it: trimmed and cut to a few hundred characters. Only a debug
// run keeps the whole of a long text, and only to log it.
QString readFaultText(QXmlStreamReader& reader)
{
    const bool logWhole = lcService().isDebugEnabled();
    // Somewhat more than is shown is read, so that blanks in front can be trimmed before the cut.
    QString text = trimFaultText(XmlRecordReader::elementText(reader, logWhole ? -1 : 4 * shownFaultLength));
    if (text.size() <= shownFaultLength)
        return text;
    qCDebug(lcService).noquote() << "service fault:" << text;
    text.truncate(shownFaultLength);
    return text + QStringLiteral("…");
}

}

ServiceCall::ServiceCall()
    : m_buffer(&m_message)
{
}

ServiceCall::~ServiceCall() = default;

bool ServiceCall::connect(const ConnectionSettings& settings)
{
    m_http = std::make_unique<HttpPost>();
    if (!m_http->isValid()) {
        m_connectionFailed = true;
        return fail(
            AgentStrings::text(AgentStrings::ConnectFailed) + QStringLiteral(" (") + m_http->errorText() + u')');
    }
    m_http->setUrl(settings.endPointUrl);
    m_http->setTimeLimit(settings.timeLimitMs);
    m_http->setProxy(settings.proxyServer, settings.proxyPort);
    return true;
}

bool ServiceCall::begin(const QString& operationName, bool declareEncoding)
{
    if (!m_http || operationName.isEmpty() || !m_buffer.open(QIODevice::WriteOnly))
        return false;
    m_http->addHeader("Content-Type: text/xml; charset=utf-8");
    m_http->addHeader("SOAPAction: \"" + (methodNamespace + u'.' + operationName).toUtf8() + '"');
    m_http->addHeader("Expect:");

    m_writer.setDevice(&m_buffer);
    m_writer.writeStartDocument();
    m_writer.writeNamespace(envelopeNamespace, QStringLiteral("SOAP-ENV"));
    m_writer.writeStartElement(envelopeNamespace, QStringLiteral("Envelope"));
    if (declareEncoding) {
        m_writer.writeNamespace(encodingNamespace, QStringLiteral("soapenc"));
        m_writer.writeNamespace(schemaNamespace, QStringLiteral("xsd"));
    }
    m_writer.writeStartElement(envelopeNamespace, QStringLiteral("Body"));
    m_writer.writeNamespace(methodNamespace, QStringLiteral("m"));
    m_writer.writeStartElement(methodNamespace, operationName);
    return true;
}

void ServiceCall::addText(const QString& name, const QString& value) { m_writer.writeTextElement(name, value); }

void ServiceCall::addReference(const QString& name, const QString& id)
{
    m_writer.writeEmptyElement(name);
    m_writer.writeAttribute(QStringLiteral("href"), u'#' + id);
}

void ServiceCall::addBinary(const QString& name, const QByteArray& bytes)
{
    m_writer.writeStartElement(name);
    m_writer.writeNamespace(encodingNamespace, QStringLiteral("soapenc"));
    m_writer.writeNamespace(instanceNamespace, QStringLiteral("xsi"));
    m_writer.writeAttribute(instanceNamespace, QStringLiteral("type"), QStringLiteral("soapenc:base64"));
    m_writer.writeCharacters(QString::fromLatin1(bytes.toBase64()));
    m_writer.writeEndElement();
}

void ServiceCall::addUtf8(const QString& name, const QString& text) { addBinary(name, text.toUtf8()); }

bool ServiceCall::send(const QString& trailingXml)
{
    if (!m_http || !m_buffer.isOpen())
        return fail(QString());
    m_writer.writeEndElement(); // the operation element; arrays follow it as its siblings
    m_buffer.write(trailingXml.toUtf8());
    m_writer.writeEndElement();
    m_writer.writeEndElement();
    m_writer.writeEndDocument();
    m_buffer.close();
    if (m_writer.hasError())
        return fail(QStringLiteral("The request message could not be written."));

    if (!m_http->perform(m_message)) {
        m_connectionFailed = m_http->connectionFailed();
        return fail(m_connectionFailed ? AgentStrings::text(AgentStrings::ConnectFailed) : m_http->errorText());
    }
    const bool read = readAnswer(m_http->responseBody(), m_http->status());
    m_http.reset(); // the answer's bytes are not needed any more
    return read;
}

// Read as a stream: a long answer never becomes a DOM, and only the result's text is kept.
bool ServiceCall::readAnswer(const QByteArray& answer, long status)
{
    const QString notSoap = QStringLiteral("The Vistrel web service sent an answer that is not a SOAP message "
                                           "(HTTP status %1).")
                                .arg(status);
    // The check refuses broken and deeply nested texts before anything is kept of them.
    if (!XmlShapeCheck::refusal(answer).isEmpty())
        return fail(notSoap);
    // Through a device, the reader decodes a block at a time instead of the whole answer at once.
    QBuffer buffer;
    buffer.setData(answer);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&buffer);
    if (!reader.readNextStartElement() || !isNamed(reader, envelopeNamespace, QStringLiteral("Envelope"))
        || !findChild(reader, QStringLiteral("Body")) || reader.namespaceUri() != envelopeNamespace)
        return fail(notSoap);

    m_resultText.clear();
    if (!reader.readNextStartElement())
        return true; // an empty body: no result
    if (isNamed(reader, envelopeNamespace, QStringLiteral("Fault")))
        return fail(findChild(reader, QStringLiteral("faultstring")) ? readFaultText(reader) : QString());
    if (reader.readNextStartElement())
        m_resultText = XmlRecordReader::elementText(reader);
    return true;
}

bool ServiceCall::fail(const QString& text)
{
    m_errorText = text;
    return false;
}

QString ServiceCall::stringArrayXml(long id, const QStringList& items)
{
    QString xml
        = QStringLiteral("<soapenc:Array id=\"id%1\" soapenc:arrayType=\"xsd:string[%2]\">").arg(id).arg(items.size());
    for (const QString& item : items) {
        QString escaped = item;
        escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
        xml += QStringLiteral("<Item>") + escaped + QStringLiteral("</Item>");
    }
    return xml + QStringLiteral("</soapenc:Array>");
}

QString ServiceCall::intArrayXml(long id, const QList<qint32>& items)
{
    QString xml
        = QStringLiteral("<soapenc:Array id=\"id%1\" soapenc:arrayType=\"xsd:int[%2]\">").arg(id).arg(items.size());
    for (const qint32 item : items)
        xml += QStringLiteral("<Item>%1</Item>").arg(item);
    return xml + QStringLiteral("</soapenc:Array>");
}
