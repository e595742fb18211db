/*
 * Stores the two profile lists as two named child elements of one element, each list holding one
 * entry element per item, and reads them back. writeTo and readFrom go through that element;
 * rootText builds a fresh document whose root takes the element's place.
 */
#include "core/profilelists.h"

namespace {

void writeList(XmlDoc& doc, XmlDoc::Element kin, const QString& name, const QList<ProfileEntry>& entries)
{
    const auto list = doc.addElement(kin, name);
    for (const ProfileEntry& entry : entries)
        entry.writeTo(doc, list);
}

void readList(const XmlDoc& doc, const QDomElement& kin, const QString& name, QList<ProfileEntry>& entries)
{
    // Only a direct child with this name counts; when it is missing the list keeps its entries,
    // while an empty one clears them.
    const QDomElement list = kin.firstChildElement(name);
    if (list.isNull())
        return;
    entries.clear();
    for (const QDomElement& child : doc.childElements(ProfileEntry::elementName(), list)) {
        ProfileEntry entry;
        // Each entry element adds one entry, in document order, whatever readFrom reports.
        entry.readFrom(doc, child);
        entries.append(entry);
    }
}

}

XmlDoc::Element ProfileLists::writeTo(XmlDoc& doc, XmlDoc::Element parent) const
{
    const auto kin = doc.addElement(parent, elementName());
    writeList(doc, kin, QStringLiteral("new"), newEntries);
    writeList(doc, kin, QStringLiteral("pop"), popularEntries);
    return kin;
}

bool ProfileLists::readFrom(const XmlDoc& doc, const QDomElement& element)
{
    const QDomElement kin = elementToRead(doc, element);
    if (kin.isNull())
        return false;
    readList(doc, kin, QStringLiteral("new"), newEntries);
    readList(doc, kin, QStringLiteral("pop"), popularEntries);
    return true;
}

QString ProfileLists::rootText() const
{
    XmlDoc doc;
    doc.createDocument(elementName());
    // No element of its own is added here: the lists go straight under the document root that
    // createDocument made.
    writeList(doc, XmlDoc::writingRoot, QStringLiteral("new"), newEntries);
    writeList(doc, XmlDoc::writingRoot, QStringLiteral("pop"), popularEntries);
    return doc.documentText();
}
