/*
 * Keeps uploads, their recorded files and the finished documents in the database. Every public
 * method locks the database mutex itself. insertDocument does not lock, so it must only run from
 * finishUpload or addLink, which already hold the lock. A document is either tied to an upload or
 * is a link with no upload id.
 */
#include "store/documentstore.h"

#include "store/servicedatabase.h"
#include "store/sqlitestatement.h"
#include "store/sqlitetransaction.h"

#include <sqlite3.h>

DocumentStore::DocumentStore(ServiceDatabase& db)
    : m_db(db)
{
}

// An upload always starts open; the open flag in the passed struct is not stored.
bool DocumentStore::addUpload(const Upload& upload)
{
    std::lock_guard lock(m_db.mutex());
    SqliteStatement insert(m_db.handle(),
        "INSERT INTO uploads (id, user_id, folder_id, doc_name, file_name, doc_size, open) VALUES (?, ?, ?, ?, ?, ?, "
        "1)");
    insert.bind(1, upload.id).bind(2, upload.userId).bind(3, upload.folderId);
    insert.bind(4, upload.docName).bind(5, upload.fileName).bind(6, upload.docSize);
    return insert.exec();
}

std::optional<Upload> DocumentStore::upload(const QString& id)
{
    std::lock_guard lock(m_db.mutex());
    SqliteStatement select(
        m_db.handle(), "SELECT id, user_id, folder_id, doc_name, file_name, doc_size, open FROM uploads WHERE id = ?");
    select.bind(1, id);
    if (!select.next())
        return std::nullopt;
    Upload upload;
    upload.id = select.text(0);
    upload.userId = select.integer(1);
    upload.folderId = select.integer(2);
    upload.docName = select.text(3);
    upload.fileName = select.text(4);
    upload.docSize = select.integer(5);
    // Any nonzero value in the column counts as open.
    upload.open = select.integer(6) != 0;
    return upload;
}

bool DocumentStore::recordFile(const QString& uploadId, const QString& destination, qint64 size)
{
    std::lock_guard lock(m_db.mutex());
    // An upsert: recording the same destination again keeps one row and replaces its size, so a
    // rewritten file counts only once in storedBytes.
    SqliteStatement upsert(m_db.handle(),
        "INSERT INTO upload_files (upload_id, destination, size) VALUES (?, ?, ?) "
        "ON CONFLICT (upload_id, destination) DO UPDATE SET size = excluded.size");
    return upsert.bind(1, uploadId).bind(2, destination).bind(3, size).exec();
}

QList<StoredFile> DocumentStore::files(const QString& uploadId)
{
    std::lock_guard lock(m_db.mutex());
    SqliteStatement select(
        m_db.handle(), "SELECT destination, size FROM upload_files WHERE upload_id = ? ORDER BY destination");
    select.bind(1, uploadId);
    QList<StoredFile> files;
    // Rows are sorted by destination, not by the order they were recorded.
    while (select.next())
        files.append({ select.text(0), select.integer(1) });
    return files;
}

bool DocumentStore::hasFile(const QString& uploadId, const QString& destination)
{
    std::lock_guard lock(m_db.mutex());
    SqliteStatement select(m_db.handle(), "SELECT 1 FROM upload_files WHERE upload_id = ? AND destination = ?");
    select.bind(1, uploadId).bind(2, destination);
    return select.next();
}

qint64 DocumentStore::recordedSize(const QString& uploadId, const QString& destination)
{
    std::lock_guard lock(m_db.mutex());
    SqliteStatement select(m_db.handle(), "SELECT size FROM upload_files WHERE upload_id = ? AND destination = ?");
    select.bind(1, uploadId).bind(2, destination);
    // A destination that has not been recorded counts as 0, so a new file adds its whole size when
    // storeFiles computes the new total.
    return select.next() ? select.integer(0) : 0;
}

qint64 DocumentStore::storedBytes(const QString& uploadId)
{
    std::lock_guard lock(m_db.mutex());
    // COALESCE turns an upload with no files into 0 instead of NULL.
    SqliteStatement select(m_db.handle(), "SELECT COALESCE(SUM(size), 0) FROM upload_files WHERE upload_id = ?");
    select.bind(1, uploadId);
    return select.next() ? select.integer(0) : 0;
}

bool DocumentStore::removeUpload(const QString& id)
{
    std::lock_guard lock(m_db.mutex());
    // Only open uploads are removed. A closed or unknown id changes 0 rows and returns false.
    SqliteStatement remove(m_db.handle(), "DELETE FROM uploads WHERE id = ? AND open = 1");
    return remove.bind(1, id).exec() && sqlite3_changes(m_db.handle()) == 1;
}

std::optional<qint64> DocumentStore::finishUpload(const QString& uploadId, const StoredDocument& document)
{
    std::lock_guard lock(m_db.mutex());
    SqliteTransaction transaction(m_db);
    // The open = 1 condition means a second finish on the same upload changes no row and fails
    // before any document is inserted.
    SqliteStatement close(m_db.handle(), "UPDATE uploads SET open = 0 WHERE id = ? AND open = 1");
    if (!transaction.isActive() || !close.bind(1, uploadId).exec() || sqlite3_changes(m_db.handle()) != 1)
        return std::nullopt;
    const std::optional<qint64> id = insertDocument(document);
    if (!id || !transaction.commit())
        return std::nullopt;
    return id;
}

// The lock is taken here because insertDocument does not take it.
std::optional<qint64> DocumentStore::addLink(const StoredDocument& document)
{
    std::lock_guard lock(m_db.mutex());
    return insertDocument(document);
}

std::optional<qint64> DocumentStore::insertDocument(const StoredDocument& document)
{
    SqliteStatement insert(m_db.handle(),
        "INSERT INTO documents (folder_id, upload_id, name, description, tags, source, width, height, notify, intro, "
        "main_file) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const DocumentRecord& record = document.record;
    insert.bind(1, document.folderId);
    // An empty upload id is stored as NULL, which marks a link. selectDocuments turns NULL back
    // into an empty text.
    if (document.uploadId.isEmpty())
        insert.bindNull(2);
    else
        insert.bind(2, document.uploadId);
    insert.bind(3, record.name).bind(4, record.description).bind(5, record.tags).bind(6, record.sourceAddress);
    insert.bind(7, qint64(record.width)).bind(8, qint64(record.height));
    // Both flags are kept as 0 or 1, whatever number the client wrote.
    insert.bind(9, qint64(record.notifyMembers != 0)).bind(10, qint64(record.introduction != 0));
    insert.bind(11, document.mainFile);
    if (!insert.exec())
        return std::nullopt;
    // Returns the id of the row just inserted on the handle, which is valid while the lock is
    // held.
    return m_db.lastInsertId();
}

std::optional<StoredDocument> DocumentStore::document(qint64 id)
{
    const QList<StoredDocument> found = selectDocuments("WHERE id = ?", id);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QList<StoredDocument> DocumentStore::documents(qint64 folderId)
{
    return selectDocuments("WHERE folder_id = ? ORDER BY id", folderId);
}

// where completes the SELECT and must contain exactly one placeholder. The column order here must
// match the indexes read below.
QList<StoredDocument> DocumentStore::selectDocuments(const char* where, qint64 value)
{
    const QByteArray sql
        = QByteArray("SELECT id, folder_id, COALESCE(upload_id, ''), main_file, name, description, tags, "
                     "source, width, height, notify, intro FROM documents ")
        + where;
    std::lock_guard lock(m_db.mutex());
    SqliteStatement select(m_db.handle(), sql.constData());
    select.bind(1, value);
    QList<StoredDocument> documents;
    while (select.next()) {
        StoredDocument document;
        document.id = select.integer(0);
        document.folderId = select.integer(1);
        document.uploadId = select.text(2);
        document.mainFile = select.text(3);
        document.record.name = select.text(4);
        document.record.description = select.text(5);
        document.record.tags = select.text(6);
        document.record.sourceAddress = select.text(7);
        document.record.width = int(select.integer(8));
        document.record.height = int(select.integer(9));
        // Flags come back as stored, as 0 or 1.
        document.record.notifyMembers = int(select.integer(10));
        document.record.introduction = int(select.integer(11));
        documents.append(document);
    }
    return documents;
}
