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
    if (!body)
        return false;
    return m_thread.start([this, body = std::move(body)] { body(*this); });
}

bool UploadJob::waitEnded(int milliseconds) { return m_thread.waitEnded(milliseconds); }
