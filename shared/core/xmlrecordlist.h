#pragma once

#include "core/xmlrecord.h"
#include "core/xmlrecordreader.h"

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

    // Read one record at a time: a record that is too long or broken is skipped, the rest are kept.
    // A text that is broken as a whole leaves the items as they were.
    bool fromText(const QString& text)
    {
        QList<Record> read;
        if (text.size() > XmlDoc::maxTextLength
            || !XmlRecordReader::readList(text, List::elementName(), Record::elementName(), collector(read)))
            return false;
        items = std::move(read);
        return true;
    }

    // The records below the reader's current element, which is the list's.
    bool readFrom(QXmlStreamReader& reader)
    {
        QList<Record> read;
        if (!XmlRecordReader::readRecords(reader, Record::elementName(), collector(read)))
            return false;
        items = std::move(read);
        return true;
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
    static XmlRecordReader::RecordHandler collector(QList<Record>& read)
    {
        return [&read](const XmlDoc& doc) {
            Record record;
            if (record.readFrom(doc))
                read.append(std::move(record));
        };
    }

    void writeItems(XmlDoc& doc, XmlDoc::Element list) const
    {
        for (const Record& record : items)
            record.writeTo(doc, list);
    }
};
