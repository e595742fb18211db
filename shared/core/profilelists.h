#pragma once

#include "vistrel_core_export.h"

#include "core/profileentry.h"

#include <QList>

// The user's two profile lists, "new" and "pop", below one "kin" element.
struct VISTREL_CORE_EXPORT ProfileLists : XmlRecord<ProfileLists> {
    QList<ProfileEntry> newEntries;
    QList<ProfileEntry> popularEntries;

    static QString elementName() { return QStringLiteral("kin"); }
    XmlDoc::Element writeTo(XmlDoc& doc, XmlDoc::Element parent = XmlDoc::writingRoot) const;
    // A list whose element is missing keeps its entries.
    bool readFrom(const XmlDoc& doc, const QDomElement& element = QDomElement());
    // The lists as the text of a document made with "kin" as its root.
    QString rootText() const;
    bool operator==(const ProfileLists&) const = default;
};
