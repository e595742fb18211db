#pragma once

#include "vistrel_core_export.h"

#include "core/xmlrecord.h"

// An item's description as it is uploaded: name, tags, size, description, source, and two flags.
struct VISTREL_CORE_EXPORT DocumentRecord : XmlRecord<DocumentRecord> {
    QString name;
    QString tags;
    int width = 0;
    int height = 0;
    QString description;
    QString sourceAddress;
    int notifyMembers = 1;
    int introduction = 0;

    static QString elementName() { return QStringLiteral("document"); }
    XmlDoc::Element writeTo(XmlDoc& doc, XmlDoc::Element parent = XmlDoc::writingRoot) const;
    bool readFrom(const XmlDoc& doc, const QDomElement& element = QDomElement());
    bool operator==(const DocumentRecord&) const = default;
};
