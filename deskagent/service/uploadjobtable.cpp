/*
 * Keeps open upload jobs by handle until endJob() checks their document names with the service,
 * starts each on its thread with the runner, and passes ownership to the session.
 */
#include "service/uploadjobtable.h"

#include "service/sessionstate.h"
#include "service/uploadjob.h"

UploadJobTable::UploadJobTable(SessionState& session, ClientFactory makeClient, JobRunner runner)
    : m_session(session)
    , m_makeClient(std::move(makeClient))
    , m_runner(std::move(runner))
{
}

UploadJobTable::~UploadJobTable() = default;

UploadJobTable::Handle UploadJobTable::openJob(const QString& folderId)
{
    do {
        // Wraps past 0xFFFFFFFF to 0, which is skipped, so the next is 1 unless that is still
        // open.
        ++m_lastHandle; // never 0, never one that is still open
    } while (m_lastHandle == 0 || isOpen(m_lastHandle));
    m_jobs.emplace(m_lastHandle, std::make_unique<UploadJob>(folderId, m_session));
    return m_lastHandle;
}

bool UploadJobTable::addItem(
    Handle handle, const QString& filePath, const QString& thumbnailBasePath, const QString& documentText, bool isLink)
{
    const auto job = m_jobs.find(handle);
    if (job == m_jobs.end())
        return false;
    job->second->addItem(filePath, thumbnailBasePath, documentText, isLink);
    return true;
}

// An open job's thread has not been started, so erasing it only frees its items.
bool UploadJobTable::cancelJob(Handle handle) { return m_jobs.erase(handle) != 0; }

bool UploadJobTable::endJob(Handle handle, QString& errorText)
{
    const auto found = m_jobs.find(handle);
    if (found == m_jobs.end())
        return false;
    ServiceClient client = m_makeClient();
    // The check comes before the job is taken out of the table, so a refused check leaves it in
    // place.
    if (!client.uploadCheckFileNames(found->second->documentNames(), found->second->folderId())) {
        errorText = client.lastError();
        return false;
    }
    std::unique_ptr<UploadJob> job = std::move(found->second);
    m_jobs.erase(found);
    if (!job->start(m_runner))
        return false;
    m_session.addUploadJob(std::move(job));
    return true;
}
