/*
 * Writes a folder's info as its own element, with the tags in a "t" attribute that is left out
 * when empty; reading fails only when elementToRead finds no element.
 */
#include "core/folderinfo.h"

XmlDoc::Element FolderInfo::writeTo(XmlDoc& doc, XmlDoc::Element parent) const
{
    const auto element = doc.addElement(parent, elementName());
    if (!tags.isEmpty())
        doc.setAttribute(element, QStringLiteral("t"), tags);
    return element;
}

bool FolderInfo::readFrom(const XmlDoc& doc, const QDomElement& element)
{
    const QDomElement info = elementToRead(doc, element);
    if (info.isNull())
        return false;
    tags = XmlDoc::attributeText(info, QStringLiteral("t"));
    return true;
}
