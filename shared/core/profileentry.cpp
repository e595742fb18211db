/*
 * Writes a profile entry as one element with its name and address as attributes, and reads both
 * back from such an element.
 */
#include "core/profileentry.h"

XmlDoc::Element ProfileEntry::writeTo(XmlDoc& doc, XmlDoc::Element parent) const
{
    const auto entry = doc.addElement(parent, elementName());
    // Empty fields write no attribute; readFrom still replaces both fields from whatever the
    // element holds.
    if (!name.isEmpty())
        doc.setAttribute(entry, QStringLiteral("n"), name);
    if (!address.isEmpty())
        doc.setAttribute(entry, QStringLiteral("u"), address);
    return entry;
}

bool ProfileEntry::readFrom(const XmlDoc& doc, const QDomElement& element)
{
    const QDomElement entry = elementToRead(doc, element);
    if (entry.isNull())
        return false;
    name = XmlDoc::attributeText(entry, QStringLiteral("n"));
    address = XmlDoc::attributeText(entry, QStringLiteral("u"));
    return true;
}
