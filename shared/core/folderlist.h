/*
 * Declares the list of folder records, stored under an element named "Folders".
 */
#pragma once

#include "vistrel_core_export.h"

#include "core/folderrecord.h"
#include "core/xmlrecordlist.h"

struct VISTREL_CORE_EXPORT FolderList : XmlRecordList<FolderList, FolderRecord> {
    static QString elementName() { return QStringLiteral("Folders"); }
};
