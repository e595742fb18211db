#pragma once

// Owns one nameless temporary file in a folder that holds a recording's samples while it is made.
// One thread appends at a time; any thread may read (each read names its own offset). Failures are
// returned with their reason; a failed append keeps every whole sample written before it.
#include <QString>
#include <QTemporaryFile>

#include <atomic>

class RecordingFile {
public:
    RecordingFile() = default;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Makes the file in `folder`; false with error() when it cannot be made. The file's name is
    // removed at once: the agent's cache sweep cannot take it, and nothing is left after a crash.
    bool create(const QString& folder);
    bool isOpen() const { return m_file.isOpen(); }

    // Adds samples at the end; false with error() when not all could be written (a full disk),
    // and the file then ends at the last whole sample.
    bool append(const char* data, qint64 size);
    // Bytes of samples held.
    qint64 size() const { return m_size.load(); }
    // Up to `size` bytes from `offset`; -1 on a read error.
    qint64 read(qint64 offset, char* data, qint64 size) const;

    // Writes the samples as a wave file at `path` (the canonical header, then the samples); false
    // with error() when that fails, and nothing is left at `path` then.
    bool saveAsWave(const QString& path);

    QString error() const { return m_error; }

private:
    int handle() const { return m_file.handle(); }

    QTemporaryFile m_file;
    std::atomic<qint64> m_size { 0 };
    QString m_error;
};
