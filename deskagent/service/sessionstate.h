#pragma once

#include "core/folderlist.h"
#include "core/profilelists.h"
#include "service/runningjob.h"
#include "service/serviceclient.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

// The agent's one session with the service. Every field is touched only under the one lock, held
// for a single operation and never across a network call or a signal; texts go out as copies. Lives
// on the main thread; its signals may be emitted on the thread that made the change (a worker's), so
// receivers elsewhere get them queued.
class SessionState : public QObject {
    Q_OBJECT

public:
    explicit SessionState(QObject* parent = nullptr);
    ~SessionState() override;

    // ConnectionError: the service was never reached (no web library, no connection), which says
    // nothing about the account.
    enum ErrorKind { NoError = 0, AccessDenied = 1, OtherError = 2, ConnectionError = 3 };

    bool isSignedIn() const;
    QString token() const;
    QString errorMessage() const;
    ErrorKind errorKind() const;
    QString messageText() const;
    bool hasNewMessage() const;
    void resetMessage();
    QString messageAddress() const;
    QString foldersChangeTime() const;
    void setFoldersChangeTime(const QString& time);
    QString lastMessagesTime() const;
    QString foldersXml() const;
    // Counts the changes of the folder list (a refresh that brought one, a folder added, a member
    // count, the sign-out): an equal revision means the same list.
    quint64 foldersRevision() const;
    bool findFolder(const QString& identifier, FolderRecord& record) const;
    void addFolder(const FolderRecord& record);
    bool setMemberCount(const QString& identifier, int count);
    QString profileXml() const;
    QString popularTags() const;
    VersionNotice versionNotice() const;
    void signOutClear();
    void applyRefresh(const ServiceClient& client);

    // Running upload jobs, in the order they were started.
    struct UploadProgress {
        int items = 0;
        int itemsDone = 0;
        qint64 totalBytes = 0;
        qint64 sentBytes = 0;
    };
    int uploadJobCount() const;
    // Keeps the job until its thread has ended; it is taken out soon after that, on the main thread.
    void addUploadJob(std::unique_ptr<RunningJob> job);
    // Destroys the jobs whose threads have ended, from the last to the first.
    void reapUploadJobs();
    UploadProgress uploadProgress() const;

Q_SIGNALS:
    // The folder list changed; foldersRevision() tells the new revision.
    void foldersChanged();
    // A job was added, or ended ones were taken out; `count` jobs run now.
    void uploadJobsChanged(int count);

private:
    // One field, copied under the lock.
    template <typename T> T copyOf(const T& field) const
    {
        QMutexLocker locker(&m_lock);
        return field;
    }
    qsizetype folderIndex(const QString& identifier) const;
    // Under the lock.
    void clearSession();

    mutable QMutex m_lock;
    QString m_token;
    QString m_foldersChangeTime;
    QString m_lastMessagesTime;
    QString m_errorMessage;
    bool m_connectionFailed = false;
    QString m_messageAddress;
    QString m_messageText;
    bool m_newMessage = false;
    VersionNotice m_versionNotice;
    FolderList m_folders;
    quint64 m_foldersRevision = 0;
    ProfileLists m_profiles;
    QString m_popularTags;
    std::vector<std::unique_ptr<RunningJob>> m_uploadJobs;
};
