/*
 * Holds one folder's upload items and the thread that sends them: items are added first, prepare()
 * sizes them, start() runs a body on the job's thread, and the atomic counters let other threads
 * read progress meanwhile. cancel() and waitForCancel() share the cancel flag; removeCacheCopies()
 * deletes cached copies according to each item's outcome.
 */
#include "service/uploadjob.h"

#include "core/documentrecord.h"
#include "core/folderrecord.h"
#include "service/sessionstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

UploadJob::UploadJob(const QString& folderId, const SessionState& session)
    : m_folderId(folderId)
    , m_folderName(QStringLiteral("Folder"))
{
    FolderRecord folder;
    if (session.findFolder(folderId, folder)) {
        m_folderName = folder.name;
        m_folderHasAddress = !folder.webAddress.isEmpty();
    }
}

UploadJob::~UploadJob() = default;

void UploadJob::addItem(
    const QString& filePath, const QString& thumbnailBasePath, const QString& documentText, bool isLink)
{
    Item item;
    item.filePath = filePath;
    item.thumbnailBasePath = thumbnailBasePath;
    item.documentText = documentText;
    item.isLink = isLink;
    m_items.append(item);
    // Stored as an atomic so that progress readers on other threads see the count.
    m_itemCount = int(m_items.size());
}

QStringList UploadJob::documentNames() const
{
    QStringList names;
    for (const Item& item : m_items) {
        DocumentRecord document;
        document.fromText(item.documentText);
        names.append(document.name);
    }
    return names;
}

void UploadJob::prepare(const std::function<QString()>& newName)
{
    qint64 total = 0;
    for (Item& item : m_items) {
        if (item.isLink) {
            // A link counts the characters of its address as its size, so it still weighs in the
            // total.
            item.size = item.filePath.size();
        } else {
            item.files = UploadFileList::gather(item.filePath, item.thumbnailBasePath, item.documentText, newName);
            item.size = item.files.totalSize;
        }
        total += item.size;
    }
    m_totalBytes = total;
}

void UploadJob::removeCacheCopies(const QString& cacheFolder) const
{
    // canonicalPath is empty for a folder that does not exist, so a missing cache removes nothing
    // as well.
    const QString root = cacheFolder.isEmpty() ? QString() : QDir(cacheFolder).canonicalPath();
    if (root.isEmpty())
        return;
    const auto inCache = [&root](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // Canonical paths resolve links and "..", and the trailing "/" keeps "/cache2/a" out of
        // "/cache".
        return !canonical.isEmpty() && canonical.startsWith(root + QLatin1Char('/'));
    };
    for (const Item& item : m_items) {
        if (item.isLink || !(item.uploaded || m_cancelled))
            continue;
        QSet<QString> folders;
        for (const UploadFileList::Entry& entry : item.files.entries) {
            if (!inCache(entry.localPath) || !QFileInfo(entry.localPath).isFile())
                continue;
            QFile::remove(entry.localPath);
            folders.insert(QFileInfo(entry.localPath).absolutePath());
        }
        // A piece's "_files" folder goes once it is empty; the cache itself stays.
        for (const QString& folder : std::as_const(folders)) {
            if (folder.endsWith(QLatin1String("_files")) && inCache(folder))
                QDir().rmdir(folder);
        }
    }
}

bool UploadJob::hasPictures() const
{
    static const QStringList pictureExtensions = { QStringLiteral(".gif"), QStringLiteral(".jpg"),
        QStringLiteral(".png"), QStringLiteral(".bmp"), QStringLiteral(".jpeg") };
    return std::any_of(m_items.cbegin(), m_items.cend(), [](const Item& item) {
        return std::any_of(pictureExtensions.cbegin(), pictureExtensions.cend(),
            [&](const QString& extension) { return item.filePath.endsWith(extension, Qt::CaseInsensitive); });
    });
}

bool UploadJob::start(std::function<void(UploadJob&)> body)
{
    if (!body)
        return false;
    return m_thread.start([this, body = std::move(body)] { body(*this); });
}

bool UploadJob::waitEnded(int milliseconds) { return m_thread.waitEnded(milliseconds); }

void UploadJob::cancel()
{
    // The flag is set before the stop request so that a waiter woken by it already sees it.
    m_cancelled = true;
    m_thread.requestStop();
}

bool UploadJob::waitForCancel(int milliseconds) { return m_thread.waitForStop(milliseconds) || m_cancelled; }
