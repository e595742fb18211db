/*
 * Binds FolderRecord to the element name Folders through XmlRecordList.
 */
#pragma once

#include "folderrecord.h"
#include "xmlrecordlist.h"

struct FolderList : XmlRecordList<FolderList, FolderRecord> {
    static QString elementName() { return QStringLiteral("Folders"); }
};
