/*
 * Declares FolderRecord: the flat attributes of one folder plus its nested FolderInfo, written and
 * read as an element named "f". The defaulted equality compares every field, info included.
 */
#pragma once

#include "vistrel_core_export.h"

#include "core/folderinfo.h"

// One of the user's folders on the service.
struct VISTREL_CORE_EXPORT FolderRecord : XmlRecord<FolderRecord> {
    QString name;
    QString description;
    QString ownerEmail;
    QString uuid;
    bool mine = true;
    int memberCount = 0;
    QString webAddress;
    FolderInfo info;

    static QString elementName() { return QStringLiteral("f"); }
    XmlDoc::Element writeTo(XmlDoc& doc, XmlDoc::Element parent = XmlDoc::writingRoot) const;
    bool readFrom(const XmlDoc& doc, const QDomElement& element = QDomElement());
    bool operator==(const FolderRecord&) const = default;
};
