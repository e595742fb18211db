#pragma once

#include "core/xmldoc.h"

// What every record has on top of its own writeTo / readFrom: whole-text round trips.
// A record's readFrom without an element picks the record's own element below the document.
template <typename Record> class XmlRecord {
public:
    QString toText() const
    {
        XmlDoc doc;
        doc.createDocument();
        static_cast<const Record*>(this)->writeTo(doc);
        return doc.documentText();
    }

    bool fromText(const QString& text)
    {
        XmlDoc doc;
        return doc.loadDocument(text) && static_cast<Record*>(this)->readFrom(doc);
    }

    bool operator==(const XmlRecord&) const = default;

protected:
    // The element to read: the one given, or the record's own element name below the document.
    static QDomElement elementToRead(const XmlDoc& doc, const QDomElement& element)
    {
        return element.isNull() ? doc.selectNode(Record::elementName()) : element;
    }
};
