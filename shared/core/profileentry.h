#pragma once

#include "vistrel_core_export.h"

#include "core/xmlrecord.h"

// One entry of the user's profile lists: a name and an address.
struct VISTREL_CORE_EXPORT ProfileEntry : XmlRecord<ProfileEntry> {
    QString name;
    QString address;

    static QString elementName() { return QStringLiteral("mod"); }
    XmlDoc::Element writeTo(XmlDoc& doc, XmlDoc::Element parent = XmlDoc::writingRoot) const;
    bool readFrom(const XmlDoc& doc, const QDomElement& element = QDomElement());
    bool operator==(const ProfileEntry&) const = default;
};
