/*
 * Binds MemberRecord to the element name Members through XmlRecordList.
 */
#pragma once

#include "memberrecord.h"
#include "xmlrecordlist.h"

struct MemberList : XmlRecordList<MemberList, MemberRecord> {
    static QString elementName() { return QStringLiteral("Members"); }
};
