#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

// The files of uploads on disk: <root>/<upload id>/<destination>. Every destination is checked so
// nothing can be written outside its upload's own folder.
class UploadArea {
public:
    explicit UploadArea(const QString& root);

    // Why a destination name is refused, or an empty text when it is a safe relative path.
    static QString destinationProblem(const QString& destination);

    // Appends a chunk; on a failed write the file is cut back to its previous length.
    bool append(
        const QString& uploadId, const QString& destination, const QByteArray& bytes, qint64* newSize, QString* error);
    // Writes a whole file, replacing an earlier version atomically.
    bool replace(const QString& uploadId, const QString& destination, const QByteArray& bytes, QString* error);
    void discard(const QString& uploadId);
    // The file's path, or an empty text for an unsafe name.
    QString filePath(const QString& uploadId, const QString& destination) const;

    // Held across "is the upload open?" and the write, so a cancel cannot interleave.
    std::mutex& mutex() { return m_mutex; }

private:
    static bool isUploadId(const QString& uploadId);
    QString preparedPath(const QString& uploadId, const QString& destination, QString* error) const;

    QString m_root;
    std::mutex m_mutex;
};
