/*
 * Keeps a recording's raw samples in a nameless temporary file and turns them into a wave file.
 * Writes and reads use pwrite and pread at explicit offsets, so the capture thread's appends and
 * another thread's reads share no file position. The atomic byte count tells readers how far the
 * samples go; saveAsWave() copies up to a snapshot of it behind a wave header.
 */
#include "sound/recordingfile.h"

#include "sound/waveformat.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// How much of the recording is copied at a time when it is saved.
constexpr qint64 copyChunk = 256 * 1024;

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

bool RecordingFile::create(const QString& folder)
{
    if (folder.isEmpty()) {
        m_error = QStringLiteral("there is no folder only you may enter to record into");
        return false;
    }
    m_file.setFileTemplate(QDir(folder).filePath(QStringLiteral("QZrecording.XXXXXX")));
    if (!m_file.open()) {
        m_error = m_file.errorString();
        return false;
    }
    ::unlink(QFile::encodeName(m_file.fileName()).constData());
    m_size = 0;
    return true;
}

bool RecordingFile::append(const char* data, qint64 size)
{
    const qint64 start = m_size.load();
    // Checked before writing, so the samples stay within what a wave header can describe.
    if (start + size > WaveFormat::maxDataSize) {
        m_error = QStringLiteral("a wave file cannot hold more");
        return false;
    }
    qint64 written = 0;
    while (written < size) {
        const ssize_t done = ::pwrite(handle(), data + written, size_t(size - written), start + written);
        // Interrupted calls are retried; a short write goes on from where it stopped.
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            m_error = done < 0 ? systemError() : QStringLiteral("nothing could be written");
            // Rounds down to a whole frame: with 4-byte frames, a start of 1000 and 6 bytes
            // written give 1004. If truncating fails, the size falls back to `start`, and bytes
            // past it are never read.
            const qint64 whole = (start + written) / WaveFormat::blockAlign * WaveFormat::blockAlign;
            if (::ftruncate(handle(), whole) == 0)
                m_size = whole;
            else
                m_size = start;
            return false;
        }
        written += done;
    }
    m_size = start + size;
    return true;
}

qint64 RecordingFile::read(qint64 offset, char* data, qint64 size) const
{
    // Limited to the samples counted so far; an offset at or past the end yields 0.
    size = qMin(size, m_size.load() - offset);
    if (size <= 0)
        return 0;
    for (;;) {
        const ssize_t done = ::pread(handle(), data, size_t(size), offset);
        if (done < 0 && errno == EINTR)
            continue;
        return done;
    }
}

bool RecordingFile::saveAsWave(const QString& path)
{
    QSaveFile wave(path);
    if (!wave.open(QIODevice::WriteOnly)) {
        m_error = wave.errorString();
        return false;
    }
    // Taken once, so samples appended during the copy are left out and the header's size matches
    // the data.
    const qint64 total = size();
    bool written = wave.write(WaveFormat::header(total)) == WaveFormat::headerSize;
    QByteArray buffer(copyChunk, Qt::Uninitialized);
    for (qint64 offset = 0; written && offset < total;) {
        const qint64 got = read(offset, buffer.data(), copyChunk);
        if (got <= 0) {
            m_error = got < 0 ? systemError() : QStringLiteral("the recording ended early");
            wave.cancelWriting();
            return false;
        }
        written = wave.write(buffer.constData(), got) == got;
        offset += got;
    }
    if (!written || !wave.commit()) {
        m_error = wave.errorString();
        return false;
    }
    return true;
}
