#include "servicecall.h"

#include "agentstrings.h"
#include "httppost.h"
#include "xmlshapecheck.h"

#include <QDomDocument>

const QString ServiceCall::methodNamespace = QStringLiteral("urn:PavoNS");

namespace {

const QString envelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString encodingNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString schemaNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString instanceNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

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

QDomElement firstChildElement(const QDomNode& parent)
{
    return parent.isNull() ? QDomElement() : parent.firstChildElement();
}

bool isNamed(const QDomElement& element, const QString& namespaceUri, const QString& localName)
{
    return element.namespaceURI() == namespaceUri && element.localName() == localName;
}

QDomElement childByLocalName(const QDomElement& parent, const QString& localName)
{
    for (auto child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.localName() == localName)
            return child;
    }
    return {};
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
    if (!m_http->isValid())
        return false;
    m_http->setUrl(settings.endPointUrl);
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
        return fail(m_http->connectionFailed() ? AgentStrings::text(AgentStrings::ConnectFailed) : m_http->errorText());
    }
    return readAnswer(m_http->responseBody(), m_http->status());
}

bool ServiceCall::readAnswer(const QByteArray& answer, long status)
{
    QDomDocument document;
    const QString notSoap = QStringLiteral("The Vistrel web service sent an answer that is not a SOAP message "
                                           "(HTTP status %1).")
                                .arg(status);
    if (!XmlShapeCheck::refusal(answer).isEmpty() || !document.setContent(answer, true))
        return fail(notSoap);
    const QDomElement envelope = document.documentElement();
    const QDomElement body = childByLocalName(envelope, QStringLiteral("Body"));
    if (!isNamed(envelope, envelopeNamespace, QStringLiteral("Envelope"))
        || !isNamed(body, envelopeNamespace, QStringLiteral("Body")))
        return fail(notSoap);

    const QDomElement response = body.firstChildElement();
    if (isNamed(response, envelopeNamespace, QStringLiteral("Fault")))
        return fail(trimFaultText(childByLocalName(response, QStringLiteral("faultstring")).text()));
    m_resultText = firstChildElement(response).text();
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
