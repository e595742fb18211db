#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>

struct StoredFile;

// The files of uploads on disk: <root>/<upload id>/<destination>. Every destination is checked so
// nothing can be written outside its upload's own folder. The database's record of a file's size is
// the truth: bytes on disk past it (a write whose record a crash prevented) are cut off before the next
// write and when the upload ends. Callers hold mutex() across reading the record and writing.
class UploadArea {
public:
    enum class Refusal {
        None,
        BadName, // the name cannot be stored on this file system
        Gap, // the chunk starts past the recorded end of the file
        Different, // a repeated chunk whose bytes differ from those stored at its place
        Failed, // the disk refused
    };
    struct Written {
        Refusal refusal = Refusal::None;
        QString error;
        qint64 size = 0; // the file's length afterwards
    };

    explicit UploadArea(const QString& root);

    // Why a destination name is refused, or an empty text when it is a safe relative path. Pure.
    static QString destinationProblem(const QString& destination);
    // The same for the raw bytes of a header, checked before they are decoded: a control byte (a NUL
    // would cut the name short) or bytes that are not UTF-8 are refused. `name` gets the decoded name.
    static QString destinationProblem(const QByteArray& raw, QString* name);

    // Writes `bytes` at `offset` of a file whose first `recordedSize` bytes are stored. Bytes below the
    // recorded size are never rewritten: there the chunk must equal what is stored (a repeat).
    Written writeAt(const QString& uploadId, const QString& destination, qint64 recordedSize, qint64 offset,
        const QByteArray& bytes);
    // Writes a whole file, replacing an earlier version atomically.
    Written replace(const QString& uploadId, const QString& destination, const QByteArray& bytes);
    // Cuts every file back to its recorded size; false with the reason when one is missing or shorter.
    bool settle(const QString& uploadId, const QList<StoredFile>& files, QString* error);
    void discard(const QString& uploadId);
    // The file's path, or an empty text for an unsafe name.
    QString filePath(const QString& uploadId, const QString& destination) const;

    std::mutex& mutex() { return m_mutex; }

private:
    static bool isUploadId(const QString& uploadId);
    Written preparedPath(const QString& uploadId, const QString& destination, QString* path) const;
    QString fileSystemProblem(const QString& path) const;

    QString m_root;
    std::mutex m_mutex;
};
