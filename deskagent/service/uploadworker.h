#pragma once

#include "service/uploadfilelist.h"
#include "service/uploadjob.h"

#include <QList>
#include <QString>

class ServiceClient;
class UploadObserver;
class UploadTransport;
struct UploadEnvironment;

// Carries a job's items to the service one after the other on the job's worker thread: small files
// in batches, large ones in chunks, links as links; reports every step to the observer.
class UploadWorker {
public:
    static constexpr qint64 smallFileLimit = 100000;
    static constexpr qint64 firstBatchThreshold = 90000;
    static constexpr qint64 batchThreshold = 100000;

    UploadWorker(UploadJob& job, ServiceClient& client, const UploadTransport& transport, UploadObserver& observer);

    // Uploads every item and reports the end; true when every item was uploaded.
    bool run();

    // A job's whole upload on the calling thread: its own client, transport and worker.
    static bool runJob(UploadJob& job, UploadObserver& observer, const UploadEnvironment& environment);

    static QString durationText(qint64 milliseconds);

private:
    bool uploadItem(UploadJob::Item& item);
    bool uploadFiles(const UploadJob::Item& item);
    bool sendBatch(const QString& uploadId, const QString& documentName);
    // A large file in chunks, never more of it than was listed.
    bool sendFile(const QString& uploadId, const UploadFileList::Entry& entry);
    // True when the file is still as it was listed; otherwise the item's error says what happened.
    bool isAsListed(const UploadFileList::Entry& entry);
    // The item fails with this text rather than the service's.
    bool fileFailed(const QString& text);
    void finish(int successes, int failures);
    void setStatus(const QString& text);
    void reportProgress(qint64 bytes);
    bool cancelled() const { return m_job.cancelFlag(); }

    UploadJob& m_job;
    ServiceClient& m_client;
    const UploadTransport& m_transport;
    UploadObserver& m_observer;
    qint64 m_threshold = firstBatchThreshold;
    QList<UploadFileList::Entry> m_batch;
    qint64 m_batchSize = 0;
    QString m_fileError; // why the current item's files could not be sent
};
