#pragma once

#include "core/folderrecord.h"
#include "core/profilelists.h"
#include "store/folderstore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a sign-in answer carries; optional parts are left out of the text when missing.
struct LoginContent {
    QString token;
    bool withMessage = false;
    QString messageText;
    QString messageUrl;
    QString lastMessagesTime;
    QString foldersChangeTime; // empty: the client's folders are current
    std::optional<QList<Folder>> folders;
    qint64 viewerId = 0;
    QString version;
    QString versionMessage;
    QString versionUrl;
    QString tags;
    ProfileLists kin;
};

// The XML texts carried inside operation results, written with the same records the agent reads them with.
class AnswerWriter {
public:
    static QString login(const LoginContent& content);
    static QString members(const QString& ownerEmail, const QStringList& members);
    static QString newFolder(const QString& foldersChangeTime, const QString& uuid);

private:
    // A stored folder as `viewerId` sees it: the owner's address only on somebody else's folder.
    static FolderRecord folderRecord(const Folder& folder, qint64 viewerId);
};
