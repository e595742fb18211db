/*
 * Reads the folder records out of the agent's folders text and works out what the upload list
 * shows for each one: its sharing text, its picture and the members line. The derivations are
 * static and each reads a single record. Only load and the small editing members touch the stored
 * list.
 */
#include "foldercollection.h"

#include "core/folderlist.h"
#include "postpanelstrings.h"

using S = PostPanelStrings;

bool FolderCollection::load(const QString& foldersXml)
{
    // The list is emptied before reading, so a text that does not read leaves the collection empty
    // instead of keeping the earlier records.
    m_records.clear();
    FolderList list;
    if (!list.fromText(foldersXml))
        return false;
    m_records = list.items;
    return true;
}

QString FolderCollection::sharingText(const FolderRecord& folder)
{
    if (!folder.mine)
        return S::text(S::BelongsTo).arg(folder.ownerEmail);
    // A web address wins over members. A folder with a web address and 3 members reads "Entire
    // World (3)".
    QString text = !folder.webAddress.isEmpty() ? S::text(S::EntireWorld)
        : folder.memberCount > 0                ? S::text(S::Group)
                                                : S::text(S::Private);
    // A count of 0 or below adds nothing. Two members and no web address give "Group (2)".
    if (folder.memberCount >= 1)
        text += QStringLiteral(" (%1)").arg(folder.memberCount);
    return text;
}

FolderCollection::RowImage FolderCollection::rowImage(const FolderRecord& folder)
{
    if (!folder.mine)
        return OthersImage;
    if (!folder.webAddress.isEmpty())
        return WorldImage;
    // The cases are checked in the same order as in sharingText, so the picture always matches the
    // text.
    return folder.memberCount > 0 ? GroupImage : PrivateImage;
}

QString FolderCollection::membersLine(const FolderRecord* folder)
{
    if (!folder)
        return {};
    if (folder->memberCount <= 0)
        return S::text(S::InviteOthers);
    return S::text(S::MemberCount).arg(folder->memberCount);
}

bool FolderCollection::isShared(const FolderRecord& folder)
{
    return !folder.webAddress.isEmpty() || folder.memberCount > 0;
}
