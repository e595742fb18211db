/*
 * Holds the shared session record under one mutex, written from a worker by applyRefresh and read
 * from the main thread. applyRefresh copies a ServiceClient's sign-in answer in, while
 * signOutClear wipes the session part of it. Every folder change bumps the folders revision and
 * emits foldersChanged once the lock is released. The state also owns the running upload jobs.
 * Ended jobs are removed on the main thread through reapUploadJobs, which is queued from each
 * job's end notice or called directly.
 */
#include "service/sessionstate.h"

#include "service/agentstrings.h"

#include <QMutexLocker>
#include <algorithm>

SessionState::SessionState(QObject* parent)
    : QObject(parent)
{
}

SessionState::~SessionState() = default;

bool SessionState::isSignedIn() const
{
    QMutexLocker locker(&m_lock);
    // Signed in means the token is non-empty. applyRefresh never stores an empty token, so only
    // clearSession signs a user out.
    return !m_token.isEmpty();
}

QString SessionState::token() const { return copyOf(m_token); }

QString SessionState::errorMessage() const { return copyOf(m_errorMessage); }

SessionState::ErrorKind SessionState::errorKind() const
{
    QMutexLocker locker(&m_lock);
    // The order matters: with no message the kind is NoError even if a connection failure was
    // recorded. A connection failure wins over the text, and only the exact text "access denied",
    // in any case, counts as AccessDenied.
    if (m_errorMessage.isEmpty())
        return NoError;
    if (m_connectionFailed)
        return ConnectionError;
    return m_errorMessage.compare(u"access denied", Qt::CaseInsensitive) == 0 ? AccessDenied : OtherError;
}

QString SessionState::messageText() const { return copyOf(m_messageText); }

bool SessionState::hasNewMessage() const { return copyOf(m_newMessage); }

void SessionState::resetMessage()
{
    QMutexLocker locker(&m_lock);
    m_messageAddress.clear();
    m_messageText.clear();
}

QString SessionState::messageAddress() const
{
    QMutexLocker locker(&m_lock);
    // The token is appended even when no address is stored. After resetMessage this yields
    // "&token=" plus the token, which SessionController treats as having no notice address.
    return m_messageAddress + QStringLiteral("&token=") + m_token;
}

QString SessionState::foldersChangeTime() const { return copyOf(m_foldersChangeTime); }

void SessionState::setFoldersChangeTime(const QString& time)
{
    QMutexLocker locker(&m_lock);
    m_foldersChangeTime = time;
}

QString SessionState::lastMessagesTime() const { return copyOf(m_lastMessagesTime); }

QString SessionState::foldersXml() const
{
    QMutexLocker locker(&m_lock);
    return m_folders.rootText();
}

quint64 SessionState::foldersRevision() const { return copyOf(m_foldersRevision); }

// The caller must hold m_lock. Uuids match regardless of case, and the first match wins; the
// result is -1 when nothing matches.
qsizetype SessionState::folderIndex(const QString& identifier) const
{
    const auto& folders = m_folders.items;
    const auto found = std::find_if(folders.cbegin(), folders.cend(),
        [&](const FolderRecord& record) { return record.uuid.compare(identifier, Qt::CaseInsensitive) == 0; });
    return found == folders.cend() ? -1 : found - folders.cbegin();
}

bool SessionState::findFolder(const QString& identifier, FolderRecord& record) const
{
    QMutexLocker locker(&m_lock);
    const qsizetype index = folderIndex(identifier);
    if (index >= 0)
        record = m_folders.items.at(index);
    return index >= 0;
}

void SessionState::addFolder(const FolderRecord& record)
{
    {
        QMutexLocker locker(&m_lock);
        m_folders.items.append(record);
        ++m_foldersRevision;
    }
    // Emitted after the lock is released, so connected slots that read the state run without it
    // held.
    Q_EMIT foldersChanged();
}

bool SessionState::setMemberCount(const QString& identifier, int count)
{
    {
        QMutexLocker locker(&m_lock);
        const qsizetype index = folderIndex(identifier);
        if (index < 0)
            return false;
        m_folders.items[index].memberCount = count;
        ++m_foldersRevision;
    }
    Q_EMIT foldersChanged();
    return true;
}

QString SessionState::profileXml() const
{
    QMutexLocker locker(&m_lock);
    return m_profiles.rootText();
}

QString SessionState::popularTags() const { return copyOf(m_popularTags); }

VersionNotice SessionState::versionNotice() const { return copyOf(m_versionNotice); }

void SessionState::signOutClear()
{
    {
        QMutexLocker locker(&m_lock);
        clearSession();
    }
    Q_EMIT foldersChanged();
}

// The caller holds the lock. The version notice, the profiles and the upload jobs are left as they
// are.
void SessionState::clearSession()
{
    m_token.clear();
    m_foldersChangeTime.clear();
    m_lastMessagesTime.clear();
    m_errorMessage.clear();
    m_connectionFailed = false;
    m_messageAddress.clear();
    m_messageText.clear();
    m_folders.items.clear();
    ++m_foldersRevision;
    m_popularTags.clear();
}

void SessionState::applyRefresh(const ServiceClient& client)
{
    // Parsed before taking the lock: no more work under it than copying.
    XmlDoc profileDoc;
    const bool profilesLoaded = profileDoc.loadDocument(client.profileText());

    QMutexLocker locker(&m_lock);
    const bool foldersChanged = client.foldersChanged();
    // An answer without a token keeps the current one, so a failed refresh does not sign the user
    // out.
    if (!client.token().isEmpty())
        m_token = client.token();
    m_errorMessage = client.lastError();
    m_connectionFailed = client.connectionFailed();
    // Either of these two error texts is replaced by the agent's connect-failed text.
    if (m_errorMessage.contains(u"unspecified error") || m_errorMessage.contains(u"0x800A151E"))
        m_errorMessage = AgentStrings::text(AgentStrings::ConnectFailed);
    m_newMessage = false;
    if (!client.messageAddress().isEmpty())
        m_messageAddress = client.messageAddress();
    if (!client.messageText().isEmpty()) {
        // A notice counts as new only when its text differs, ignoring case, from the stored one.
        // When the answer has no text, the old text stays and the notice is not new.
        m_newMessage = client.messageText().compare(m_messageText, Qt::CaseInsensitive) != 0;
        m_messageText = client.messageText();
    }
    m_lastMessagesTime = client.lastMessagesTime();
    // When the answer reports no change, the folder list and its change time stay as they were.
    if (foldersChanged) {
        m_foldersChangeTime = client.foldersChangeTime();
        m_folders = client.folders();
        ++m_foldersRevision;
    }
    if (client.hasNewerVersion())
        m_versionNotice = client.versionNotice();
    if (!client.popularTags().isEmpty())
        m_popularTags = client.popularTags().trimmed();
    if (profilesLoaded)
        m_profiles.readFrom(profileDoc);
    locker.unlock();
    if (foldersChanged)
        Q_EMIT this->foldersChanged();
}

int SessionState::uploadJobCount() const
{
    QMutexLocker locker(&m_lock);
    return int(m_uploadJobs.size());
}

void SessionState::addUploadJob(std::unique_ptr<RunningJob> job)
{
    RunningJob* added = job.get();
    int count = 0;
    {
        QMutexLocker locker(&m_lock);
        m_uploadJobs.push_back(std::move(job));
        count = int(m_uploadJobs.size());
    }
    // Emitted outside the lock with the count taken under it.
    Q_EMIT uploadJobsChanged(count);
    // An ended job is taken out on the main thread, where its owner's windows live.
    added->notifyWhenEnded(
        [this] { QMetaObject::invokeMethod(this, &SessionState::reapUploadJobs, Qt::QueuedConnection); });
}

void SessionState::reapUploadJobs()
{
    // Ended jobs are taken out under the lock and destroyed after it.
    std::vector<std::unique_ptr<RunningJob>> ended;
    int count = 0;
    {
        QMutexLocker locker(&m_lock);
        // Walks backwards because erase returns the element after the one removed, and the next
        // pass decrements it. Each job still running costs one waitEnded(10) call while the lock
        // is held.
        for (auto job = m_uploadJobs.end(); job != m_uploadJobs.begin();) {
            --job;
            if ((*job)->waitEnded(10)) {
                ended.push_back(std::move(*job));
                job = m_uploadJobs.erase(job);
            }
        }
        count = int(m_uploadJobs.size());
    }
    // Only a removal is announced.
    if (!ended.empty())
        Q_EMIT uploadJobsChanged(count);
}

SessionState::UploadProgress SessionState::uploadProgress() const
{
    QMutexLocker locker(&m_lock);
    UploadProgress progress;
    for (const auto& job : m_uploadJobs) {
        progress.items += job->itemCount();
        progress.itemsDone += job->itemsDone();
        progress.totalBytes += job->totalBytes();
        progress.sentBytes += job->sentBytes();
    }
    return progress;
}
