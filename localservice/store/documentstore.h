#pragma once

#include "core/documentrecord.h"

#include <QList>
#include <QString>

#include <optional>

class ServiceDatabase;

struct Upload {
    QString id;
    qint64 userId = 0;
    qint64 folderId = 0;
    QString docName;
    QString fileName;
    qint64 docSize = 0;
    bool open = true;
};

struct StoredDocument {
    qint64 id = 0;
    qint64 folderId = 0;
    QString uploadId; // empty for a link
    QString mainFile;
    DocumentRecord record;
};

struct StoredFile {
    QString destination;
    qint64 size = 0;
};

// Uploads in progress, the files they received and the documents they became.
class DocumentStore {
public:
    explicit DocumentStore(ServiceDatabase& db);

    bool addUpload(const Upload& upload);
    std::optional<Upload> upload(const QString& id);
    bool recordFile(const QString& uploadId, const QString& destination, qint64 size);
    QList<StoredFile> files(const QString& uploadId);
    bool hasFile(const QString& uploadId, const QString& destination);
    // The recorded length of a file of the upload (0 for one not recorded), and of all its files.
    qint64 recordedSize(const QString& uploadId, const QString& destination);
    qint64 storedBytes(const QString& uploadId);
    bool removeUpload(const QString& id);
    // Closes the upload and makes its document visible, in one transaction; the new document's id.
    std::optional<qint64> finishUpload(const QString& uploadId, const StoredDocument& document);
    std::optional<qint64> addLink(const StoredDocument& document);

    std::optional<StoredDocument> document(qint64 id);
    QList<StoredDocument> documents(qint64 folderId);

private:
    std::optional<qint64> insertDocument(const StoredDocument& document);
    QList<StoredDocument> selectDocuments(const char* where, qint64 value);

    ServiceDatabase& m_db;
};
