#pragma once

#include "core/workerthread.h"
#include "service/runningjob.h"
#include "service/uploadfilelist.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>

class SessionState;

// The items of one upload into one folder, and the thread that carries them there.
class UploadJob : public RunningJob {
public:
    struct Item {
        QString filePath; // a link's address for a link
        QString thumbnailBasePath;
        QString documentText;
        bool isLink = false;
        UploadFileList files;
        qint64 size = 0;
        QString errorText;
        bool uploaded = false;
        qint64 durationMs = 0;
    };

    UploadJob(const QString& folderId, const SessionState& session);
    ~UploadJob() override;

    void addItem(const QString& filePath, const QString& thumbnailBasePath, const QString& documentText, bool isLink);
    QStringList documentNames() const;
    // Gathers every item's files and sizes; `newName` as for UploadFileList::gather.
    void prepare(const std::function<QString()>& newName = {});

    // Runs `body` on the job's own thread; the job counts as ended when it returns.
    bool start(std::function<void(UploadJob&)> body);

    QString folderId() const { return m_folderId; }
    QString folderName() const { return m_folderName; }
    bool folderHasAddress() const { return m_folderHasAddress; }
    QList<Item>& items() { return m_items; }
    const QList<Item>& items() const { return m_items; }

    // Asks the job to stop; a pause of its thread (a retry's) ends at once.
    void cancel();
    // For the job's thread: waits up to `milliseconds`; true as soon as the job is cancelled.
    bool waitForCancel(int milliseconds);
    const std::atomic<bool>& cancelFlag() const { return m_cancelled; }
    void addSentBytes(qint64 bytes) { m_sentBytes += bytes; }
    void setItemsDone(int count) { m_itemsDone = count; }
    // Removes the files of the job's items that lie in `cacheFolder` (prepared copies, side files,
    // pieces and their "_files" folders): of the items uploaded, and of every item once the job was
    // cancelled. A failed item keeps its files (the cache sweep takes them later). Files elsewhere,
    // the user's own, are never touched.
    void removeCacheCopies(const QString& cacheFolder) const;
    // Whether any item is a picture, for the slideshow offer.
    bool hasPictures() const;

    bool waitEnded(int milliseconds) override;
    void notifyWhenEnded(std::function<void()> notice) override { m_thread.whenEnded(std::move(notice)); }
    int itemCount() const override { return m_itemCount; }
    int itemsDone() const override { return m_itemsDone; }
    qint64 totalBytes() const override { return m_totalBytes; }
    qint64 sentBytes() const override { return m_sentBytes; }

private:
    QString m_folderId;
    QString m_folderName;
    bool m_folderHasAddress = false;
    QList<Item> m_items;
    std::atomic<bool> m_cancelled { false };
    std::atomic<int> m_itemCount { 0 };
    std::atomic<int> m_itemsDone { 0 };
    std::atomic<qint64> m_totalBytes { 0 };
    std::atomic<qint64> m_sentBytes { 0 };
    WorkerThread m_thread; // last: joined before the items its body uses go
};
