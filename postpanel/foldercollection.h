#pragma once

// The user's service folders as the upload list shows them: the records in the order of the agent's
// folders text, and what a row shows for each (its sharing text and picture) and the members line of
// the selected one. A value type; GUI thread like the control. A text that does not read leaves the
// collection empty.
#include "core/folderrecord.h"

#include <QList>
#include <QString>

class FolderCollection {
public:
    // The pictures of the folder list's image list, in this order.
    enum RowImage : int { PrivateImage = 0, GroupImage = 1, OthersImage = 2, WorldImage = 3 };

    // Empties the collection, then reads the "f" elements of a "Folders" text; false when the text
    // holds no folder list.
    bool load(const QString& foldersXml);
    void append(const FolderRecord& record) { m_records.append(record); }
    void clear() { m_records.clear(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    qsizetype size() const { return m_records.size(); }
    const QList<FolderRecord>& records() const { return m_records; }
    FolderRecord& operator[](qsizetype index) { return m_records[index]; }
    const FolderRecord& operator[](qsizetype index) const { return m_records[index]; }

    // "Belongs to <owner>" for somebody else's folder; "Entire World", "Group" or "Private" for the
    // user's own, with " (<members>)" when it has members.
    static QString sharingText(const FolderRecord& folder);
    static RowImage rowImage(const FolderRecord& folder);
    // Empty without a folder; "Invite others to this folder" without members; else "<n> member(s)".
    static QString membersLine(const FolderRecord* folder);
    // Shared with the world (a web name) or with members.
    static bool isShared(const FolderRecord& folder);

private:
    QList<FolderRecord> m_records;
};
