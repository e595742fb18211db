/*
 * Builds the XML texts that Login, GetMembers and CreateNewFolder return as their Result. Each
 * method fills a record or an XmlDoc from values the operations have already gathered, then
 * returns the document text. Login's text is built element by element under a Login root, and the
 * folder list and profile lists are nested in by their own record types. The member list is
 * written whole by MemberList. Folder rows pass through folderRecord, so each one is shaped for
 * the account that asked.
 */
#include "soap/answerwriter.h"

#include "core/folderlist.h"
#include "core/memberlist.h"
#include "core/xmldoc.h"

namespace {

// Builds one member row; owner marks the row that stands for the folder's owner.
MemberRecord member(const QString& email, bool owner)
{
    MemberRecord record;
    record.email = email;
    record.owner = owner;
    return record;
}

} // namespace

FolderRecord AnswerWriter::folderRecord(const Folder& folder, qint64 viewerId)
{
    FolderRecord record;
    record.name = folder.name;
    record.description = folder.description;
    // mine compares the stored owner id with the viewer's id, and ownerEmail is set only when they
    // differ.
    record.mine = folder.ownerId == viewerId;
    if (!record.mine)
        record.ownerEmail = folder.ownerEmail;
    record.uuid = folder.uuid;
    record.memberCount = folder.memberCount;
    record.webAddress = folder.webName;
    record.info.tags = folder.tags;
    return record;
}

QString AnswerWriter::login(const LoginContent& content)
{
    XmlDoc doc;
    doc.createDocument(QStringLiteral("Login"));
    const XmlDoc::Element login = XmlDoc::writingRoot;
    doc.addElement(login, QStringLiteral("Token"), content.token);
    if (content.withMessage) {
        const auto message = doc.addElement(login, QStringLiteral("Message"));
        doc.addElement(message, QStringLiteral("t"), content.messageText);
        doc.addElement(message, QStringLiteral("u"), content.messageUrl);
    }
    // Both change times are written even when empty; LoginOperation compares the values the client
    // sends back with these.
    doc.addElement(login, QStringLiteral("LastMessagesTime"), content.lastMessagesTime);
    doc.addElement(login, QStringLiteral("FoldersChangeTime"), content.foldersChangeTime);
    // The folder list is written only when LoginOperation found the client's folder change time
    // different. An engaged but empty optional still reaches writeTo, with no items.
    if (content.folders) {
        FolderList folders;
        for (const Folder& folder : *content.folders)
            folders.items.append(folderRecord(folder, content.viewerId));
        folders.writeTo(doc, login);
    }
    // The ClientVersion block depends on a non-empty version alone; its message and address are
    // written even if empty.
    if (!content.version.isEmpty()) {
        const auto version = doc.addElement(login, QStringLiteral("ClientVersion"));
        doc.addElement(version, QStringLiteral("v"), content.version);
        doc.addElement(version, QStringLiteral("m"), content.versionMessage);
        doc.addElement(version, QStringLiteral("u"), content.versionUrl);
    }
    // Tags and the profile lists are written on every Login answer, whatever else was left out.
    const auto tags = doc.addElement(login, QStringLiteral("Tags"));
    doc.addElement(tags, QStringLiteral("t"), content.tags);
    content.kin.writeTo(doc, login);
    return doc.documentText();
}

QString AnswerWriter::members(const QString& ownerEmail, const QStringList& members)
{
    MemberList list;
    // The owner comes first and is flagged; the other addresses follow in the given order. Nothing
    // here filters out the owner, but cleanMembers keeps the owner out of the lists that
    // SetMembers stores.
    list.items.append(member(ownerEmail, true));
    for (const QString& email : members)
        list.items.append(member(email, false));
    return list.toText();
}

QString AnswerWriter::newFolder(const QString& foldersChangeTime, const QString& uuid)
{
    XmlDoc doc;
    // The cf root carries only the account's folder change time and the new folder's UUID.
    doc.createDocument(QStringLiteral("cf"));
    doc.addElement(XmlDoc::writingRoot, QStringLiteral("FoldersChangeTime"), foldersChangeTime);
    doc.addElement(XmlDoc::writingRoot, QStringLiteral("UUID"), uuid);
    return doc.documentText();
}
