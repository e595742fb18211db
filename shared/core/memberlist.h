/*
 * A list of member records, written to and read from XML under a Members element.
 */
#pragma once

#include "vistrel_core_export.h"

#include "core/memberrecord.h"
#include "core/xmlrecordlist.h"

struct VISTREL_CORE_EXPORT MemberList : XmlRecordList<MemberList, MemberRecord> {
    static QString elementName() { return QStringLiteral("Members"); }
};
