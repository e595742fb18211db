/*
 * Declares FolderInfo, an XmlRecord that holds a single tags string, which FolderRecord nests as a
 * child element named "info"; equality compares the tags.
 */
#pragma once

#include "vistrel_core_export.h"

#include "core/xmlrecord.h"

// A folder's info part: its tags.
struct VISTREL_CORE_EXPORT FolderInfo : XmlRecord<FolderInfo> {
    QString tags;

    static QString elementName() { return QStringLiteral("info"); }
    XmlDoc::Element writeTo(XmlDoc& doc, XmlDoc::Element parent = XmlDoc::writingRoot) const;
    bool readFrom(const XmlDoc& doc, const QDomElement& element = QDomElement());
    bool operator==(const FolderInfo&) const = default;
};
