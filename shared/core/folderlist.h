#pragma once

#include "vistrel_core_export.h"

#include "folderrecord.h"
#include "xmlrecordlist.h"

struct VISTREL_CORE_EXPORT FolderList : XmlRecordList<FolderList, FolderRecord> {
    static QString elementName() { return QStringLiteral("Folders"); }
};
