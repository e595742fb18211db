/*
 * Declares Account, the row read from the users table, and AccountStore, which adds, finds and
 * updates those rows and their kin lists.
 */
#pragma once

#include "core/profileentry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class ServiceDatabase;

// Filled by AccountStore's find. id stays 0 on a default-made value.
struct Account {
    qint64 id = 0;
    QString email;
    QByteArray passwordHash;
    // foldersChangeTime and messagesTime hold integer change times as decimal text.
    QString foldersChangeTime;
    QString messagesTime;
    QString noticeText;
    QString noticeUrl;
    QString version;
    QString versionMessage;
    QString versionUrl;
    QString tags;
};

// Accounts and the per-account texts of the sign-in answer.
class AccountStore {
public:
    // Exists means the insert hit a constraint.
    enum class AddResult { Added, Exists, Failed };
    // Stored as "new" and "pop".
    enum class KinList { New, Popular };

    explicit AccountStore(ServiceDatabase& db);

    AddResult add(const QString& email, const QByteArray& passwordHash);
    std::optional<Account> find(const QString& email);
    std::optional<Account> find(qint64 id);

    // Each returns false when the account does not exist or the write failed.
    bool setNotice(const QString& email, const QString& text, const QString& url);
    bool setVersion(const QString& email, const QString& version, const QString& message, const QString& url);
    bool setTags(const QString& email, const QString& tags);
    bool setKin(const QString& email, const QList<ProfileEntry>& newList, const QList<ProfileEntry>& popularList);
    QList<ProfileEntry> kin(qint64 userId, KinList list);

private:
    std::optional<Account> findWhere(const char* sql, const QString* email, qint64 id);
    bool updateTexts(const char* sql, const QString& email, const QStringList& values);

    ServiceDatabase& m_db;
};
