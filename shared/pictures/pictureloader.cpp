/*
 * Opens a picture file with checks against pipes, devices, a file swapped after the check and
 * oversized input. It then finds the stored size from the JPEG header or, for other formats, from
 * QImageReader. open() must succeed before read(). Both work on the one FILE kept in m_file, which
 * the destructor closes, and read() rewinds it each time. A JPEG's EXIF orientation turns the
 * reported size and the decoded picture upright, and cameraData gives EXIF that matches that
 * upright picture. Failures leave their text in m_errorText through fail().
 */
#include "pictures/pictureloader.h"
#include "pictures/jpegreader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Edges are kept as unsigned 16-bit numbers further on.
constexpr int largestEdge = 65535;
constexpr qint64 megabyte = 1024 * 1024;
// Enough for the three bytes that JpegReader::looksLikeJpeg checks.
constexpr int sniffLength = 3;

bool isRegularFile(int fd)
{
    struct stat status { };
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

PictureLoader::PictureLoader(const QString& path, const std::atomic<bool>* cancel)
    : m_path(path)
    , m_cancel(cancel)
{
}

PictureLoader::~PictureLoader()
{
    if (m_file)
        std::fclose(m_file);
}

// It always returns false, so a failing step can record its text and return in one statement.
bool PictureLoader::fail(const QString& reason)
{
    m_errorText = reason;
    return false;
}

bool PictureLoader::open()
{
    const QString name = QFileInfo(m_path).fileName();
    const QByteArray localPath = QFile::encodeName(m_path);
    // Looked at before opening, because opening a pipe or a device may block or have effects of its
    // own; and again on what was opened, in case the name was changed in between. Opening without
    // waiting keeps even that moment from blocking.
    struct stat status { };
    if (m_path.isEmpty() || stat(localPath.constData(), &status) != 0)
        return fail(QStringLiteral("Cannot open %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(status.st_mode))
        return fail(QStringLiteral("%1 is not a regular file").arg(name));
    const int fd = ::open(localPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(QStringLiteral("Cannot open %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    if (!isRegularFile(fd)) {
        ::close(fd);
        return fail(QStringLiteral("%1 is not a regular file").arg(name));
    }
    // Blocking reads are restored for the stdio calls that follow.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_file = fdopen(fd, "rb");
    if (!m_file) {
        ::close(fd);
        return fail(QStringLiteral("Cannot open %1").arg(name));
    }
    // On this failure and the ones below, m_file stays open until the destructor closes it.
    if (fstat(fd, &status) == 0 && status.st_size > largestFile)
        return fail(QStringLiteral("%1 is too large to be prepared as a picture (%2 MB; at most %3 MB)")
                        .arg(name)
                        .arg(status.st_size / megabyte)
                        .arg(largestFile / megabyte));

    char first[sniffLength] = {};
    const size_t sniffed = std::fread(first, 1, sniffLength, m_file);
    // Back to the start, so the header reader sees the whole file.
    std::rewind(m_file);
    m_isJpeg = JpegReader::looksLikeJpeg(QByteArray(first, qsizetype(sniffed)));
    if (m_isJpeg) {
        JpegReader::Header header;
        QString reason;
        if (!JpegReader::readHeader(m_file, header, reason))
            return fail(QStringLiteral("%1 cannot be read as a picture: %2").arg(name, reason));
        m_storedSize = header.storedSize;
        m_orientation = header.orientation;
        m_exif = header.exif;
    } else {
        QFile file;
        // QFile wraps the open FILE without taking it over, and DontCloseHandle leaves m_file open
        // after the reader is gone.
        file.open(m_file, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
        QImageReader reader(&file);
        reader.setDecideFormatFromContent(true);
        // The size stays in stored orientation; only the JPEG branch sets an orientation.
        reader.setAutoTransform(false);
        m_storedSize = reader.size();
        if (!m_storedSize.isValid())
            return fail(QStringLiteral("%1 is not a picture that can be read").arg(name));
    }
    // m_size is the size as the picture will be shown: stored 4000 x 3000 with orientation 6
    // becomes 3000 x 4000.
    m_size = JpegReader::swapsEdges(m_orientation) ? m_storedSize.transposed() : m_storedSize;
    if (m_size.width() > largestEdge || m_size.height() > largestEdge)
        return fail(QStringLiteral("%1 is too large to prepare (%2 x %3 pixels)")
                        .arg(name)
                        .arg(m_size.width())
                        .arg(m_size.height()));
    return true;
}

QImage PictureLoader::read(QSize atLeast)
{
    if (!m_file || !m_size.isValid()) {
        fail(QStringLiteral("%1 is not a picture that can be read").arg(QFileInfo(m_path).fileName()));
        return {};
    }
    // open() and any earlier read() have moved the position, and both decoders expect to start at
    // the first byte.
    std::rewind(m_file);
    return m_isJpeg ? readJpeg(atLeast) : readOther();
}

QImage PictureLoader::readJpeg(QSize atLeast)
{
    // atLeast is given upright, but the scale is chosen on stored edges, so with orientation 6 a
    // request of 800 x 600 becomes 600 x 800.
    const QSize storedAtLeast = JpegReader::swapsEdges(m_orientation) ? atLeast.transposed() : atLeast;
    const int denominator = JpegReader::scaleDenominatorFor(m_storedSize, storedAtLeast);
    QString reason;
    const QImage picture = JpegReader::read(m_file, denominator, largestDecode, m_cancel, reason);
    if (picture.isNull()) {
        const QString name = QFileInfo(m_path).fileName();
        fail(QStringLiteral("%1 cannot be read as a picture: %2").arg(name, reason));
        return {};
    }
    return JpegReader::upright(picture, m_orientation);
}

QImage PictureLoader::readOther()
{
    const QString name = QFileInfo(m_path).fileName();
    // Four bytes per pixel are assumed for the decoded picture, and too large a picture is refused
    // before any reading.
    if (qint64(m_size.width()) * m_size.height() * 4 > largestDecode) {
        fail(QStringLiteral("%1 is too large to prepare (%2 x %3 pixels)")
                 .arg(name)
                 .arg(m_size.width())
                 .arg(m_size.height()));
        return {};
    }
    QFile file;
    file.open(m_file, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    // Qt takes the allocation limit in megabytes.
    reader.setAllocationLimit(int(largestDecode / megabyte));
    QImage picture = reader.read();
    // A picture whose size differs from the one open() reported also counts as a failure.
    if (picture.isNull() || picture.size() != m_storedSize) {
        fail(QStringLiteral("%1 cannot be read as a picture: %2").arg(name, reader.errorString()));
        return {};
    }
    return picture;
}

QByteArray PictureLoader::cameraData() const
{
    // The picture from read() is already upright, so the EXIF given with it says orientation 1.
    return m_exif.isEmpty() ? QByteArray() : JpegReader::uprightExif(m_exif);
}

QImage PictureLoader::load(const QString& path)
{
    PictureLoader loader(path);
    // A one-shot load with no cancel flag; the loader and its error text go away when this
    // returns.
    return loader.open() ? loader.read() : QImage();
}
