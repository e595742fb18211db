/*
 * Writes a DocumentRecord as one element with short attribute names and two child elements, and
 * reads it back. Writing leaves out an empty name or tags and a width or height of 0 or less, but
 * always writes nm and mi. Reading sets name, tags, description and source from what is there,
 * empty when absent. It changes the numbers only when their attributes are present.
 */
#include "core/documentrecord.h"

namespace {

// Number attributes that are read only when present keep the record's value otherwise.
void readNumberWhenPresent(const QDomElement& element, const QString& name, int& value)
{
    // An attribute that is present but empty counts as absent, so the field keeps its current
    // value.
    const QString text = XmlDoc::attributeText(element, name);
    if (!text.isEmpty())
        value = XmlDoc::toNumber(text);
}

}

XmlDoc::Element DocumentRecord::writeTo(XmlDoc& doc, XmlDoc::Element parent) const
{
    const auto document = doc.addElement(parent, elementName());
    if (!name.isEmpty())
        doc.setAttribute(document, QStringLiteral("n"), name);
    if (!tags.isEmpty())
        doc.setAttribute(document, QStringLiteral("t"), tags);
    if (width > 0)
        doc.setAttribute(document, QStringLiteral("w"), QString::number(width));
    if (height > 0)
        doc.setAttribute(document, QStringLiteral("h"), QString::number(height));
    doc.setAttribute(document, QStringLiteral("nm"), QString::number(notifyMembers));
    doc.setAttribute(document, QStringLiteral("mi"), QString::number(introduction));
    if (!description.isEmpty())
        doc.addElement(document, QStringLiteral("c"), description);
    if (!sourceAddress.isEmpty())
        doc.addElement(document, QStringLiteral("s"), sourceAddress);
    return document;
}

bool DocumentRecord::readFrom(const XmlDoc& doc, const QDomElement& element)
{
    const QDomElement document = elementToRead(doc, element);
    // False when elementToRead finds no element; the record is then left unchanged.
    if (document.isNull())
        return false;
    name = XmlDoc::attributeText(document, QStringLiteral("n"));
    tags = XmlDoc::attributeText(document, QStringLiteral("t"));
    readNumberWhenPresent(document, QStringLiteral("w"), width);
    readNumberWhenPresent(document, QStringLiteral("h"), height);
    readNumberWhenPresent(document, QStringLiteral("nm"), notifyMembers);
    readNumberWhenPresent(document, QStringLiteral("mi"), introduction);
    description = doc.childText(QStringLiteral("c"), document);
    sourceAddress = doc.childText(QStringLiteral("s"), document);
    return true;
}
