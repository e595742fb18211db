/*
 * Resolves a /files request to a readable file. The document must exist and have an upload, its
 * folder must exist, the token's account must be allowed to read the folder, and the name must be
 * one recorded for that upload and present on disk. contentTypeOf picks the MIME type from the
 * suffix and reports whether the file may be shown inline.
 */
#include "http/filedownloads.h"

#include "store/servicecore.h"

#include <QFileInfo>
#include <QHash>

FileDownloads::FileDownloads(ServiceCore& core)
    : m_core(core)
{
}

QByteArray FileDownloads::contentTypeOf(const QString& destination, bool* inline_)
{
    // Side pictures (thumbnail, icon, card) are JPEG files.
    static const QHash<QString, QByteArray> pictures {
        { QStringLiteral("qz_thumb"), "image/jpeg" },
        { QStringLiteral("qz_icon"), "image/jpeg" },
        { QStringLiteral("qz_card"), "image/jpeg" },
        { QStringLiteral("jpg"), "image/jpeg" },
        { QStringLiteral("jpeg"), "image/jpeg" },
        { QStringLiteral("png"), "image/png" },
        { QStringLiteral("gif"), "image/gif" },
    };
    // Only the suffix after the last dot counts, lower-cased. For example, "a.PNG" gives image/png
    // and inline, while "a.txt" or a name with no suffix gives application/octet-stream and a
    // download.
    const auto it = pictures.constFind(QFileInfo(destination).suffix().toLower());
    *inline_ = it != pictures.cend();
    return *inline_ ? it.value() : QByteArray("application/octet-stream");
}

std::optional<FileDownloads::Found> FileDownloads::find(
    qint64 documentId, const QString& destination, const QString& token, Refusal* refusal)
{
    *refusal = Refusal::NotFound;
    // The refusal starts as NotFound, so every failure except the access check reports that. A
    // document without an upload id has nothing to serve.
    const std::optional<StoredDocument> document = m_core.documents().document(documentId);
    if (!document || document->uploadId.isEmpty())
        return std::nullopt;
    const std::optional<Folder> folder = m_core.folders().find(document->folderId);
    if (!folder)
        return std::nullopt;
    // An unknown token or account leaves access at None; mayRead then decides whether the folder
    // can be read without an account.
    const std::optional<qint64> userId = m_core.tokens().userFor(token);
    const std::optional<Account> viewer = userId ? m_core.accounts().find(*userId) : std::nullopt;
    const FolderStore::Access access = viewer ? m_core.folders().access(*folder, *viewer) : FolderStore::Access::None;
    if (!FolderStore::mayRead(*folder, access)) {
        *refusal = Refusal::Forbidden;
        return std::nullopt;
    }
    // Only names recorded for this upload are served, and only through the checked path builder.
    const QString path = m_core.uploadArea().filePath(document->uploadId, destination);
    // An empty path from filePath, a name not recorded for the upload, or a path that is not a
    // regular file all end as not found.
    if (path.isEmpty() || !m_core.documents().hasFile(document->uploadId, destination) || !QFileInfo(path).isFile())
        return std::nullopt;
    Found found;
    found.path = path;
    found.contentType = contentTypeOf(destination, &found.inline_);
    return found;
}
