#pragma once

#include "service/serviceclient.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

class SessionState;
class UploadJob;

// The jobs that callers are still filling, by the 32-bit handle they keep. A handle that names no
// open job is refused without touching anything.
class UploadJobTable {
public:
    using Handle = quint32;
    using ClientFactory = std::function<ServiceClient()>;
    // The body of an ended job's thread: prepare it, show it, upload it.
    using JobRunner = std::function<void(UploadJob&)>;

    UploadJobTable(SessionState& session, ClientFactory makeClient, JobRunner runner);
    ~UploadJobTable();

    Handle openJob(const QString& folderId);
    bool addItem(Handle handle, const QString& filePath, const QString& thumbnailBasePath, const QString& documentText,
        bool isLink);
    // Checks the names with the service, then starts the job and hands it to the session.
    // False leaves the job open; `errorText` then holds the service's reason.
    bool endJob(Handle handle, QString& errorText);
    // Drops an open job with its items; false when the handle names no open job.
    bool cancelJob(Handle handle);
    bool isOpen(Handle handle) const { return m_jobs.count(handle) != 0; }

private:
    SessionState& m_session;
    ClientFactory m_makeClient;
    JobRunner m_runner;
    std::map<Handle, std::unique_ptr<UploadJob>> m_jobs;
    Handle m_lastHandle = 0;
};
