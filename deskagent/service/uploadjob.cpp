#include "uploadjob.h"

#include "documentrecord.h"
#include "folderrecord.h"
#include "sessionstate.h"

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

UploadJob::~UploadJob()
{
    if (m_thread.joinable())
        m_thread.join();
}

void UploadJob::addItem(
    const QString& filePath, const QString& thumbnailBasePath, const QString& documentText, bool isLink)
{
    Item item;
    item.filePath = filePath;
    item.thumbnailBasePath = thumbnailBasePath;
    item.documentText = documentText;
    item.isLink = isLink;
    m_items.append(item);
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
            item.size = item.filePath.size();
        } else {
            item.files = UploadFileList::gather(item.filePath, item.thumbnailBasePath, item.documentText, newName);
            item.size = item.files.totalSize;
        }
        total += item.size;
    }
    m_totalBytes = total;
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
    if (m_thread.joinable())
        return false;
    m_thread = std::thread([this, body = std::move(body)] {
        body(*this);
        std::lock_guard lock(m_endMutex);
        m_ended = true;
        m_endedSignal.notify_all();
    });
    return true;
}

bool UploadJob::waitEnded(int milliseconds)
{
    std::unique_lock lock(m_endMutex);
    return m_endedSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_ended; });
}
