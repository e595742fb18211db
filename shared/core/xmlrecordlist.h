#pragma once

#include "xmlrecord.h"

#include <QList>

// A list element holding one record element per entry, in list order.
template <typename List, typename Record> struct XmlRecordList : XmlRecord<List> {
    QList<Record> items;

    XmlDoc::Element writeTo(XmlDoc& doc, XmlDoc::Element parent = XmlDoc::writingRoot) const
    {
        const auto list = doc.addElement(parent, List::elementName());
        writeItems(doc, list);
        return list;
    }

    bool readFrom(const XmlDoc& doc, const QDomElement& element = QDomElement())
    {
        items.clear();
        const QDomElement list = XmlRecord<List>::elementToRead(doc, element);
        if (list.isNull())
            return false;
        for (const QDomElement& child : doc.childElements(Record::elementName(), list)) {
            Record record;
            record.readFrom(doc, child);
            items.append(record);
        }
        return true;
    }

    // The list as the text of a document made with the list's element as its root: no processing
    // instruction in front.
    QString rootText() const
    {
        XmlDoc doc;
        doc.createDocument(List::elementName());
        writeItems(doc, XmlDoc::writingRoot);
        return doc.documentText();
    }

    bool operator==(const XmlRecordList&) const = default;

private:
    void writeItems(XmlDoc& doc, XmlDoc::Element list) const
    {
        for (const Record& record : items)
            record.writeTo(doc, list);
    }
};
