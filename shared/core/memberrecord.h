#pragma once

#include "vistrel_core_export.h"

#include "core/xmlrecord.h"

// A member of a folder: an e-mail address, and whether it is the folder's owner.
struct VISTREL_CORE_EXPORT MemberRecord : XmlRecord<MemberRecord> {
    QString email;
    bool owner = false;

    static QString elementName() { return QStringLiteral("m"); }
    XmlDoc::Element writeTo(XmlDoc& doc, XmlDoc::Element parent = XmlDoc::writingRoot) const;
    bool readFrom(const XmlDoc& doc, const QDomElement& element = QDomElement());
    bool operator==(const MemberRecord&) const = default;
};
