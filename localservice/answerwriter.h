#pragma once

#include "accountstore.h"
#include "folderstore.h"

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
    QList<KinEntry> kinNew;
    QList<KinEntry> kinPopular;
};

// The XML texts carried inside operation results.
class AnswerWriter {
public:
    static QString login(const LoginContent& content);
    static QString members(const QString& ownerEmail, const QStringList& members);
    static QString newFolder(const QString& foldersChangeTime, const QString& uuid);
};
