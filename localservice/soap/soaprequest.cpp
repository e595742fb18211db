/*
 * Parses a SOAP 1.1 RPC request body into an operation name and a list of parameters. parse loads
 * the XML and requires an Envelope with a Body in the envelope namespace. It takes the Body's
 * first child element, in the method namespace, as the operation and reads each of that element's
 * children as a parameter. A parameter with an href is resolved to a SOAP-encoded Array among the
 * Body's direct children. Any failure stops parsing and records a message for error(). The
 * accessors then look parameters up by name, and binary and record decode Base64 from a
 * parameter's text.
 */
#include "soap/soaprequest.h"

#include "soap/xmltext.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>

const QString SoapRequest::envelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString SoapRequest::encodingNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString SoapRequest::methodNamespace = QStringLiteral("urn:PavoNS");

namespace {

bool isElement(const QDomElement& element, const QString& ns, const QString& localName)
{
    return element.namespaceURI() == ns && element.localName() == localName;
}

// Searches only direct children, and the first match wins.
QDomElement findChild(const QDomElement& parent, const QString& ns, const QString& localName)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (isElement(child, ns, localName))
            return child;
    }
    return {};
}

// The id attribute is matched without a namespace, and only among the Body's direct children, so
// an array nested deeper is not found.
QDomElement findById(const QDomElement& body, const QString& id)
{
    for (QDomElement child = body.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.attribute(QStringLiteral("id")) == id)
            return child;
    }
    return {};
}

} // namespace

// Stores the message and returns false, so callers can write return fail(...).
bool SoapRequest::fail(const QString& error)
{
    m_error = error;
    return false;
}

bool SoapRequest::parse(const QByteArray& body)
{
    // Clearing all three first lets one object parse several bodies. After a false return, only
    // error() should be relied on, since the operation name and earlier parameters may already be
    // stored.
    m_operation.clear();
    m_parameters.clear();
    m_error.clear();
    QDomDocument doc;
    QString xmlError;
    if (!XmlText::load(body, doc, &xmlError))
        return fail(QStringLiteral("the request is not XML: %1").arg(xmlError));
    const QDomElement envelope = doc.documentElement();
    if (!isElement(envelope, envelopeNamespace, QStringLiteral("Envelope")))
        return fail(QStringLiteral("the request is not a SOAP 1.1 envelope"));
    const QDomElement soapBody = findChild(envelope, envelopeNamespace, QStringLiteral("Body"));
    if (soapBody.isNull())
        return fail(QStringLiteral("the envelope has no Body"));
    // Only the first element child is taken as the operation; the later children are where
    // referenced arrays are looked for.
    const QDomElement operation = soapBody.firstChildElement();
    if (operation.isNull())
        return fail(QStringLiteral("the Body holds no operation"));
    if (operation.namespaceURI() != methodNamespace)
        return fail(
            QStringLiteral("the operation %1 is not in the namespace %2").arg(operation.localName(), methodNamespace));
    m_operation = operation.localName();
    for (QDomElement child = operation.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (!readParameter(child, soapBody))
            return false;
    }
    return true;
}

bool SoapRequest::readParameter(const QDomElement& element, const QDomElement& body)
{
    SoapParameter parameter;
    parameter.name = element.localName();
    // Namespace-qualified parameter elements are refused, since OperationCatalog matches
    // parameters by local name.
    if (!element.namespaceURI().isEmpty())
        return fail(QStringLiteral("the parameter %1 must be unqualified").arg(element.tagName()));
    if (element.hasAttribute(QStringLiteral("href"))) {
        const QString href = element.attribute(QStringLiteral("href"));
        // Only local references of the form "#id" are resolved; any other href fails as not being
        // in the Body.
        const QDomElement array = href.startsWith(u'#') ? findById(body, href.mid(1)) : QDomElement();
        if (array.isNull())
            return fail(QStringLiteral("the parameter %1 refers to \"%2\", which is not in the Body")
                            .arg(parameter.name, href));
        parameter.isReference = true;
        if (!readArray(array, parameter))
            return false;
    } else {
        // element.text() joins all the text below the element, so nested markup in a text
        // parameter is flattened.
        parameter.text = element.text();
    }
    m_parameters.append(parameter);
    return true;
}

bool SoapRequest::readArray(const QDomElement& array, SoapParameter& parameter)
{
    if (!isElement(array, encodingNamespace, QStringLiteral("Array")))
        return fail(QStringLiteral("the parameter %1 does not refer to a SOAP array").arg(parameter.name));
    for (QDomElement item = array.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        // Each child must be an unqualified Item element, and its text becomes one entry, kept in
        // document order.
        if (item.localName() != u"Item" || !item.namespaceURI().isEmpty())
            return fail(QStringLiteral("the array of %1 holds the element %2 instead of Item")
                            .arg(parameter.name, item.tagName()));
        parameter.items.append(item.text());
    }
    // A declared length must be a count, and agree with the items sent ("[]" leaves it open).
    static const QRegularExpression declaredLength(QStringLiteral("\\[([^\\]]*)\\]$"));
    static const QRegularExpression count(QStringLiteral("^\\d*$"));
    // For example, arrayType "xsd:string[3]" captures "3" and needs three items, while
    // "xsd:string[]" captures "" and leaves the count open. "[2,3]" captures "2,3" and fails the
    // count test. Without an arrayType the pattern does not match, and nothing is checked.
    const QRegularExpressionMatch match
        = declaredLength.match(array.attributeNS(encodingNamespace, QStringLiteral("arrayType")));
    if (match.hasMatch() && !count.match(match.captured(1)).hasMatch()) {
        return fail(QStringLiteral("the array of %1 declares the length \"%2\", which is no count")
                        .arg(parameter.name, match.captured(1)));
    }
    if (match.hasMatch() && !match.captured(1).isEmpty() && match.captured(1).toLongLong() != parameter.items.size()) {
        return fail(QStringLiteral("the array of %1 declares %2 items but holds %3")
                        .arg(parameter.name, match.captured(1))
                        .arg(parameter.items.size()));
    }
    return true;
}

// When a name is repeated, the first parameter with it wins.
const SoapParameter* SoapRequest::find(const QString& name) const
{
    for (const SoapParameter& parameter : m_parameters) {
        if (parameter.name == name)
            return &parameter;
    }
    return nullptr;
}

QString SoapRequest::text(const QString& name) const
{
    const SoapParameter* parameter = find(name);
    return parameter ? parameter->text : QString();
}

QStringList SoapRequest::items(const QString& name) const
{
    const SoapParameter* parameter = find(name);
    return parameter ? parameter->items : QStringList();
}

std::optional<QByteArray> SoapRequest::binary(const QString& name) const
{
    // Base64 may arrive folded into lines; white space carries no data.
    QByteArray encoded = text(name).toLatin1();
    // For example, "QUJD\r\nRA==" becomes "QUJDRA==" and decodes to "ABCD". A missing parameter
    // gives empty text, which decodes to an empty array rather than nothing.
    encoded.replace(' ', QByteArray())
        .replace('\t', QByteArray())
        .replace('\r', QByteArray())
        .replace('\n', QByteArray());
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool SoapRequest::actionMatches(const QByteArray& soapAction, const QString& operation)
{
    // The header may be quoted; surrounding quotes are removed before comparing with
    // methodNamespace, a dot and the operation name. The size check leaves a lone quote character
    // as it is.
    QByteArray action = soapAction.trimmed();
    if (action.size() >= 2 && action.startsWith('"') && action.endsWith('"'))
        action = action.mid(1, action.size() - 2);
    return QString::fromUtf8(action) == methodNamespace + u'.' + operation;
}
