#pragma once

#include "core/folderlist.h"
#include "service/connectionsettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct MemberList;

// The service's offer of another client version, from the last sign-in answer.
struct VersionNotice {
    QString version;
    QString message;
    QString downloadAddress;
};

// Performs the service's named operations for one task on one thread, then is thrown away.
// Every operation but Login sends the session's token as it is at the moment the call is composed.
// The sign-in answer is read as a stream: a folder record that is too long or broken is skipped, the
// others are kept.
class ServiceClient {
public:
    using TokenSource = std::function<QString()>;

    ServiceClient(const ConnectionSettings& settings, TokenSource currentToken);

    bool login(const QString& userId, const QString& password, const QString& foldersChangeTime,
        const QString& lastMessagesTime);
    bool getMembers(const QString& folderUuid, MemberList& members);
    bool setMembers(const QString& folderUuid, const MemberList& members, int& newCount);
    bool createNewFolder(FolderRecord& folder);
    bool uploadStart(
        const QString& docName, const QString& fileName, const QString& folderUuid, qint64 docSize, QString& uploadId);
    bool uploadCheckFileNames(const QStringList& names, const QString& folderUuid);
    bool uploadMultipleFiles(
        const QString& uploadId, const QStringList& names, const QList<qint32>& sizes, const QByteArray& data);
    bool uploadCancel(const QString& uploadId);
    bool uploadEnd(const QString& uploadId, const QString& docInfo);
    bool uploadLink(const QString& linkInfo, const QString& folderUuid);

    QString token() const { return m_token; }
    QString messageText() const { return m_messageText; }
    QString messageAddress() const { return m_messageAddress; }
    bool foldersChanged() const { return m_foldersChanged; }
    QString foldersChangeTime() const { return m_foldersChangeTime; }
    QString lastMessagesTime() const { return m_lastMessagesTime; }
    // The folders of the last sign-in answer; empty unless foldersChanged().
    const FolderList& folders() const { return m_folders; }
    QString profileText() const { return m_profileText; }
    VersionNotice versionNotice() const { return m_versionNotice; }
    bool hasNewerVersion() const;
    QString popularTags() const { return m_popularTags; }
    QString lastError() const { return m_lastError; }
    // The last failed operation never reached the service (no web library, no connection).
    bool connectionFailed() const { return m_connectionFailed; }

    // Takes the result text of a sign-in answer as login() does (the fuzz target feeds it directly).
    bool readSignInAnswer(QString answer);

private:
    struct Parameter {
        enum Kind { Text, Reference, Binary };
        QString name;
        Kind kind;
        QString text;
        QByteArray bytes;
    };
    enum class Errors { Clear, Keep };

    static Parameter text(const QString& name, const QString& value) { return { name, Parameter::Text, value, {} }; }
    static Parameter reference(const QString& name, int id);
    static Parameter binary(const QString& name, const QByteArray& bytes)
    {
        return { name, Parameter::Binary, {}, bytes };
    }
    static Parameter utf8(const QString& name, const QString& value) { return binary(name, value.toUtf8()); }
    Parameter tokenParameter() const { return text(QStringLiteral("Token"), m_currentToken()); }

    bool perform(const QString& operation, bool declareEncoding, Errors errors, const QList<Parameter>& parameters,
        const QString& trailingXml = QString(), QString* result = nullptr);

    ConnectionSettings m_settings;
    TokenSource m_currentToken;
    QString m_token;
    QString m_messageText;
    QString m_messageAddress;
    bool m_foldersChanged = false;
    QString m_foldersChangeTime;
    QString m_lastMessagesTime;
    FolderList m_folders;
    QString m_profileText;
    VersionNotice m_versionNotice;
    QString m_popularTags;
    QString m_lastError;
    bool m_connectionFailed = false;
};
