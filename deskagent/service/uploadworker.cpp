/*
 * Uploads a job's items in order on the calling thread and reports each item's state, status text,
 * byte progress and the final summary to the observer. runJob builds the client and transport for
 * one job, runs a worker, then removes the job's cache copies. A file item has every file checked
 * against its listing before uploadStart. Small files then gather into batches for
 * uploadMultipleFiles, large ones go chunk by chunk through the transport, and uploadEnd closes
 * the upload or uploadCancel abandons it. A local-file reason in m_fileError wins over the
 * client's last error.
 */
#include "service/uploadworker.h"

#include "core/documentrecord.h"
#include "service/agentstrings.h"
#include "service/serviceclient.h"
#include "service/uploadenvironment.h"
#include "service/uploadobserver.h"
#include "service/uploadtransport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QString text(AgentStrings::Id id) { return AgentStrings::text(id); }

// Only the last path component follows the text, so "/home/a/b.pdf" adds " b.pdf".
QString withName(AgentStrings::Id id, const QString& name) { return text(id) + u' ' + QFileInfo(name).fileName(); }

QString changedText(const UploadFileList::Entry& entry)
{
    return QStringLiteral("%1 changed while it was being uploaded; upload it again once it is complete.")
        .arg(entry.localPath);
}

// A link item keeps its name inside its document text, parsed through DocumentRecord; a file item
// names it in its file list.
QString documentNameOf(const UploadJob::Item& item)
{
    if (!item.isLink)
        return item.files.documentName;
    DocumentRecord document;
    document.fromText(item.documentText);
    return document.name;
}

}

UploadWorker::UploadWorker(
    UploadJob& job, ServiceClient& client, const UploadTransport& transport, UploadObserver& observer)
    : m_job(job)
    , m_client(client)
    , m_transport(transport)
    , m_observer(observer)
{
}

bool UploadWorker::runJob(UploadJob& job, UploadObserver& observer, const UploadEnvironment& environment)
{
    // Declared before the transport, which keeps a reference to it and to the job's cancel flag.
    ServiceClient client(environment.connection, environment.currentToken);
    // The pause is the job's own cancel wait, so a cancel cuts it short; the retry question goes
    // to the observer and blocks this thread until answered.
    const UploadTransport transport(
        environment.target, environment.currentToken, client, job.cancelFlag(),
        [&job](int milliseconds) { return job.waitForCancel(milliseconds); },
        [&observer] { return observer.askRetry(); }, environment.retry);
    const bool uploaded = UploadWorker(job, client, transport, observer).run();
    // Runs whatever the upload's result, cancelled or not.
    job.removeCacheCopies(environment.cacheFolder);
    return uploaded;
}

bool UploadWorker::run()
{
    int successes = 0;
    int failures = 0;
    auto& items = m_job.items();
    // After a cancel the remaining items still pass through: uploadItem returns false at once, so
    // each is marked Failed and counted as a failure.
    for (int index = 0; index < items.size(); ++index) {
        UploadJob::Item& item = items[index];
        m_observer.itemChanged(index, UploadObserver::ItemState::Uploading, QString(), text(AgentStrings::Uploading));
        if (uploadItem(item)) {
            ++successes;
            m_observer.itemChanged(index, UploadObserver::ItemState::Uploaded, durationText(item.durationMs),
                text(AgentStrings::UploadedSuccessfully));
        } else {
            ++failures;
            // A reason about the local file wins; otherwise the service's last error is used, and
            // when both are empty the row shows the generic failure text.
            item.errorText = m_fileError.isEmpty() ? m_client.lastError() : m_fileError;
            m_observer.itemChanged(index, UploadObserver::ItemState::Failed, QString(),
                item.errorText.isEmpty() ? text(AgentStrings::UploadFailed) : item.errorText);
        }
        // Counts the item as done whether it succeeded or not, so index 2 sets 3.
        m_job.setItemsDone(index + 1);
    }
    finish(successes, failures);
    return failures == 0;
}

bool UploadWorker::uploadItem(UploadJob::Item& item)
{
    // Cleared so a previous item's file error cannot be blamed on this one.
    m_fileError.clear();
    QElapsedTimer clock;
    clock.start();
    setStatus(text(AgentStrings::StartingUpload));
    if (cancelled())
        return false;
    bool ok = false;
    if (item.isLink) {
        ok = m_client.uploadLink(item.documentText, m_job.folderId());
        if (ok)
            reportProgress(item.filePath.size());
    } else {
        ok = uploadFiles(item);
    }
    if (ok) {
        // Set only on success; the duration feeds durationText for the item's row.
        item.uploaded = true;
        item.durationMs = clock.elapsed();
    }
    return ok;
}

bool UploadWorker::uploadFiles(const UploadJob::Item& item)
{
    // all_of stops at the first file that is not as listed, whose reason fileFailed has already
    // stored.
    const UploadFileList& files = item.files;
    // A file gone or changed since it was listed is not announced to the service at all.
    if (!std::all_of(files.entries.cbegin(), files.entries.cend(),
            [this](const UploadFileList::Entry& entry) { return isAsListed(entry); }))
        return false;
    QString uploadId;
    // An empty file list or an empty upload id fails the item without any file being sent.
    if (files.entries.isEmpty()
        || !m_client.uploadStart(
            files.documentName, files.entries.first().destination, m_job.folderId(), files.totalSize, uploadId)
        || uploadId.isEmpty())
        return false;

    // A batch never outlives its item: what an item left unsent must not travel with the next one.
    m_batch.clear();
    m_batchSize = 0;
    bool ok = true;
    for (const UploadFileList::Entry& entry : files.entries) {
        setStatus(withName(AgentStrings::Queuing, files.documentName));
        if (cancelled()) {
            ok = false;
            break;
        }
        // Files of at most 100000 bytes are batched; a large file is sent at once while the
        // pending batch waits, so it can reach the service before smaller files listed earlier.
        if (entry.size <= smallFileLimit) {
            m_batch.append(entry);
            m_batchSize += entry.size;
            // A batch of only empty files is not sent here but at the end. Only the first batch of
            // the run uses 90000; sendBatch raises the threshold to 100000 for every later one.
            // For example, files of 60000 and 40000 bytes send a batch once the second is added.
            if (m_batchSize != 0 && m_batchSize >= m_threshold && !sendBatch(uploadId, files.documentName)) {
                ok = false;
                break;
            }
        } else {
            setStatus(withName(AgentStrings::Uploading, files.documentName));
            if (!sendFile(uploadId, entry)) {
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        setStatus(text(AgentStrings::CompletingFileUpload));
        // Short-circuits: a cancel skips both the last batch and uploadEnd.
        ok = !cancelled() && (m_batch.isEmpty() || sendBatch(uploadId, files.documentName))
            && m_client.uploadEnd(uploadId, item.documentText);
    }
    // A loop that broke off can leave entries here.
    m_batch.clear();
    m_batchSize = 0;
    // Any failure after a successful uploadStart, including a cancel, abandons the service's
    // upload.
    if (!ok)
        m_client.uploadCancel(uploadId);
    return ok;
}

bool UploadWorker::sendBatch(const QString& uploadId, const QString& documentName)
{
    // Raised before anything else, so even a failed batch ends the smaller first threshold.
    m_threshold = batchThreshold;
    // Takes the batch and zeroes the counters; an early return drops it, and uploadFiles then
    // fails the item.
    const QList<UploadFileList::Entry> batch = std::exchange(m_batch, {});
    const qint64 batchSize = std::exchange(m_batchSize, 0);
    QStringList names;
    QList<qint32> sizes;
    QByteArray data;
    for (const UploadFileList::Entry& entry : batch) {
        setStatus(withName(AgentStrings::Preparing, entry.localPath));
        if (cancelled())
            return false;
        QFile file(entry.localPath);
        // Always false: isAsListed either stores its own reason or leaves "cannot be read" to
        // fileFailed.
        if (!file.open(QIODevice::ReadOnly))
            return isAsListed(entry) && fileFailed(QStringLiteral("%1 cannot be read.").arg(entry.localPath));
        // Exactly the listed size, read before the check: what was read is what was listed.
        const QByteArray bytes = file.read(entry.size);
        if (bytes.size() != entry.size || !isAsListed(entry))
            return fileFailed(changedText(entry));
        names.append(entry.destination);
        // Fits in 32 bits because a batched file is at most 100000 bytes.
        sizes.append(qint32(bytes.size()));
        data.append(bytes);
    }
    setStatus(text(AgentStrings::Uploading) + u' ' + documentName);
    if (cancelled() || !m_client.uploadMultipleFiles(uploadId, names, sizes, data))
        return false;
    // Counts the batch's listed size, only after the service took it.
    reportProgress(batchSize);
    return true;
}

bool UploadWorker::sendFile(const QString& uploadId, const UploadFileList::Entry& entry)
{
    QFile file(entry.localPath);
    if (!file.open(QIODevice::ReadOnly))
        return isAsListed(entry) && fileFailed(QStringLiteral("%1 cannot be read.").arg(entry.localPath));
    for (qint64 offset = 0; offset < entry.size;) {
        // At most 90000 bytes and never past the listed size: a 200000-byte file goes as 90000 at
        // 0, 90000 at 90000, then 20000 at 180000.
        QByteArray bytes = file.read(std::min<qint64>(entry.size - offset, UploadTransport::chunkSize));
        if (bytes.isEmpty())
            return isAsListed(entry) && fileFailed(changedText(entry)); // shorter than listed, or unreadable
        // Compressed once: a retry sends the very same bytes.
        const UploadTransport::Chunk chunk = UploadTransport::Chunk::prepare(offset, std::move(bytes));
        // sendChunk does the automatic retries and asks the user before giving up.
        if (cancelled() || !m_transport.sendChunk(uploadId, entry.destination, chunk))
            return false;
        // Advances by the uncompressed length, which is what the offset header counts.
        offset += chunk.bytes.size();
        reportProgress(chunk.bytes.size());
    }
    // Chunks already sent of a file that changed meanwhile would mix two versions of it.
    return isAsListed(entry);
}

bool UploadWorker::isAsListed(const UploadFileList::Entry& entry)
{
    const QFileInfo file(entry.localPath);
    // An entry with no valid modification time is treated like a missing file.
    if (!file.exists() || !entry.modified.isValid())
        return fileFailed(QStringLiteral("%1 is not there.").arg(entry.localPath));
    // A device, pipe or socket has no end to send.
    if (!file.isFile())
        return fileFailed(QStringLiteral("%1 is not a file.").arg(entry.localPath));
    // Size and modification time must match exactly; either change fails with the "changed" text.
    if (file.size() != entry.size || file.lastModified() != entry.modified)
        return fileFailed(changedText(entry));
    return true;
}

// Returns false so that callers can return its result directly.
bool UploadWorker::fileFailed(const QString& text)
{
    m_fileError = text;
    return false;
}

void UploadWorker::finish(int successes, int failures)
{
    const auto& items = m_job.items();
    const QString singleName = items.size() == 1 ? documentNameOf(items.first()) : QString();
    QString finalText;
    // No failures wins even if the cancel flag was set after the last item; the cancel text
    // appears only when something failed.
    if (failures == 0) {
        finalText = items.size() == 1 ? text(AgentStrings::UploadCompleted) + QStringLiteral(" - ") + singleName
                                      : text(AgentStrings::AllFilesUploaded).arg(successes);
    } else if (cancelled()) {
        finalText = text(AgentStrings::UploadCanceled);
    } else {
        finalText = items.size() == 1 ? text(AgentStrings::UploadFailed) + QStringLiteral(" - ") + singleName
                                      : text(AgentStrings::SomeFilesFailed).arg(successes).arg(failures);
    }
    setStatus(finalText);
    // Reports the cancel flag itself, which can be true even when every item was uploaded.
    m_observer.finished(failures == 0, cancelled(), finalText);
}

void UploadWorker::setStatus(const QString& text) { m_observer.statusChanged(text); }

void UploadWorker::reportProgress(qint64 bytes)
{
    // The job keeps the running total; the observer gets that total and the job's total.
    m_job.addSentBytes(bytes);
    m_observer.progressChanged(m_job.sentBytes(), m_job.totalBytes());
}

// Truncating divisions: 400 ms gives "0.4 Seconds", 42000 gives "42 Seconds", 150000 gives "2
// Minute(s)", 7200000 gives "Above 2 Hour(s)".
QString UploadWorker::durationText(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    if (seconds == 0)
        return QString::asprintf("%3.1f Seconds", double(milliseconds) / 1000);
    if (seconds < 60)
        return QStringLiteral("%1 Seconds").arg(seconds);
    if (seconds >= 3600)
        return QStringLiteral("Above %1 Hour(s)").arg(milliseconds / 3600000);
    return QStringLiteral("%1 Minute(s)").arg(milliseconds / 60000);
}
