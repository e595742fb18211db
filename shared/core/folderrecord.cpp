/*
 * Writes one folder as an "f" element with short attribute names and its info as a child element,
 * and reads it back into the same fields.
 */
#include "core/folderrecord.h"

namespace {

// Leaves out an attribute whose value is empty.
void setIfNotEmpty(XmlDoc& doc, XmlDoc::Element element, const QString& name, const QString& value)
{
    if (!value.isEmpty())
        doc.setAttribute(element, name, value);
}

}

XmlDoc::Element FolderRecord::writeTo(XmlDoc& doc, XmlDoc::Element parent) const
{
    const auto folder = doc.addElement(parent, elementName());
    setIfNotEmpty(doc, folder, QStringLiteral("n"), name);
    setIfNotEmpty(doc, folder, QStringLiteral("Desc"), description);
    setIfNotEmpty(doc, folder, QStringLiteral("e"), ownerEmail);
    setIfNotEmpty(doc, folder, QStringLiteral("u"), uuid);
    // Written only when true; on reading, any value but "1" means not mine.
    if (mine)
        doc.setAttribute(folder, QStringLiteral("my"), QStringLiteral("1"));
    // Only a positive count is written.
    if (memberCount > 0)
        doc.setAttribute(folder, QStringLiteral("m"), QString::number(memberCount));
    setIfNotEmpty(doc, folder, QStringLiteral("w"), webAddress);
    // The info child is added even when it has no tags.
    info.writeTo(doc, folder);
    return folder;
}

// Returns false only when elementToRead yields no element, and then every field stays as it was.
bool FolderRecord::readFrom(const XmlDoc& doc, const QDomElement& element)
{
    const QDomElement folder = elementToRead(doc, element);
    if (folder.isNull())
        return false;
    name = XmlDoc::attributeText(folder, QStringLiteral("n"));
    description = XmlDoc::attributeText(folder, QStringLiteral("Desc"));
    uuid = XmlDoc::attributeText(folder, QStringLiteral("u"));
    mine = XmlDoc::attributeText(folder, QStringLiteral("my")) == u"1";
    // The owner's address only means something for somebody else's folder.
    ownerEmail = mine ? QString() : XmlDoc::attributeText(folder, QStringLiteral("e"));
    memberCount = XmlDoc::toNumber(XmlDoc::attributeText(folder, QStringLiteral("m")));
    webAddress = XmlDoc::attributeText(folder, QStringLiteral("w"));
    // Without an info child, info keeps what it held before, so a reused record keeps its old
    // tags.
    const QDomElement infoElement = folder.firstChildElement(FolderInfo::elementName());
    if (!infoElement.isNull())
        info.readFrom(doc, infoElement);
    return true;
}
