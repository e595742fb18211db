/*
 * Turns one operation's answer into the HTTP response body and status. envelope wraps either a
 * Fault or an operation Response element in a SOAP envelope and Body. httpStatus gives 500 for
 * faults and 200 otherwise.
 */
#include "soap/soapresponder.h"

#include "soap/soapanswer.h"
#include "soap/soaprequest.h"

#include <QXmlStreamWriter>

namespace {

void writeFault(QXmlStreamWriter& xml, const SoapAnswer& answer)
{
    const QString& ns = SoapRequest::envelopeNamespace;
    xml.writeStartElement(ns, QStringLiteral("Fault"));
    const bool client = answer.kind == SoapAnswer::Kind::ClientFault;
    // The SOAP-ENV prefix in faultcode is the prefix that envelope declares for the envelope
    // namespace, so the two must stay the same.
    xml.writeTextElement(
        QStringLiteral("faultcode"), client ? QStringLiteral("SOAP-ENV:Client") : QStringLiteral("SOAP-ENV:Server"));
    xml.writeTextElement(QStringLiteral("faultstring"), answer.text);
    xml.writeEndElement();
}

void writeResponse(QXmlStreamWriter& xml, const QString& operation, const SoapAnswer& answer)
{
    // The method namespace is declared on the response element itself, as RPC answers usually are.
    xml.writeStartElement(QStringLiteral("ns:") + operation + QStringLiteral("Response"));
    xml.writeAttribute(QStringLiteral("xmlns:ns"), SoapRequest::methodNamespace);
    // An Empty answer gives a response element with no Result child.
    if (answer.kind == SoapAnswer::Kind::Result)
        xml.writeTextElement(QStringLiteral("Result"), answer.text);
    xml.writeEndElement();
}

} // namespace

QByteArray SoapResponder::envelope(const QString& operation, const SoapAnswer& answer)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    // Declaring the prefix before the Envelope starts puts it on the root, so the Envelope, the
    // Body and the faultcode values all use SOAP-ENV.
    xml.writeNamespace(SoapRequest::envelopeNamespace, QStringLiteral("SOAP-ENV"));
    xml.writeStartElement(SoapRequest::envelopeNamespace, QStringLiteral("Envelope"));
    xml.writeStartElement(SoapRequest::envelopeNamespace, QStringLiteral("Body"));
    if (answer.isFault())
        writeFault(xml, answer);
    else
        writeResponse(xml, operation, answer);
    // Closes Body, then Envelope; writeEndDocument then finishes the document.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

int SoapResponder::httpStatus(const SoapAnswer& answer) { return answer.isFault() ? 500 : 200; }
