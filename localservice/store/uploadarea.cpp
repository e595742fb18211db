/*
 * Maps uploads to files under the root, one folder per hex upload id, and checks every destination
 * name before it becomes a path. writeAt adds chunks at the size the caller has on record and
 * checks any resent overlap. replace writes a whole file beside its destination and renames it
 * over. settle trims files to their recorded sizes, and discard removes an upload's folder. Each
 * Written result carries a Refusal that separates a bad name, a gap, differing bytes and a disk
 * failure.
 */
#include "store/uploadarea.h"

#include "store/documentstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <climits>
#include <unistd.h>

namespace {

constexpr qsizetype maxComponentBytes = 255;
// Deep enough for a page's pieces (a name, "_files/", a name), short enough for any file system.
constexpr qsizetype maxDestinationBytes = 1024;

// Covers C0 controls below 0x20 and the range from DEL (0x7f) through the C1 controls to 0x9f.
bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

UploadArea::Written failure(UploadArea::Refusal refusal, const QString& error) { return { refusal, error, 0 }; }

} // namespace

UploadArea::UploadArea(const QString& root)
    : m_root(root)
{
}

QString UploadArea::destinationProblem(const QByteArray& raw, QString* name)
{
    for (const char byte : raw) {
        // Only ASCII bytes are tested here, because bytes 0x80 to 0x9f also occur as UTF-8
        // continuation bytes, as in U+0100 encoded as C4 80. C1 controls are caught after
        // decoding, by the text overload.
        if (isControl(uchar(byte)) && uchar(byte) < 0x80) {
            return QStringLiteral("the destination name holds the control character 0x%1")
                .arg(uint(uchar(byte)), 2, 16, QLatin1Char('0'));
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    *name = utf8.decode(raw);
    if (utf8.hasError())
        return QStringLiteral("the destination name is not UTF-8");
    return destinationProblem(*name);
}

QString UploadArea::destinationProblem(const QString& destination)
{
    if (destination.isEmpty())
        return QStringLiteral("the destination name is empty");
    for (const QChar c : destination) {
        if (isControl(c.unicode()))
            return QStringLiteral("the destination name holds the control character 0x%1")
                .arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
    }
    // Names this long are not echoed back.
    if (destination.toUtf8().size() > maxDestinationBytes)
        return QStringLiteral("the destination name is longer than %1 bytes").arg(maxDestinationBytes);
    if (destination.contains(u'\\'))
        return QStringLiteral("the destination name \"%1\" holds a backslash").arg(destination);
    if (destination.startsWith(u'/'))
        return QStringLiteral("the destination name \"%1\" is an absolute path").arg(destination);
    // The split comes after a leading slash is refused. For example, "a//b" or "a/" gives an empty
    // component and "a/../b" leaves the folder, while "pages/a_files/b.png" passes.
    const QStringList components = destination.split(u'/');
    for (const QString& component : components) {
        if (component.isEmpty())
            return QStringLiteral("the destination name \"%1\" has an empty path component").arg(destination);
        if (component == u"." || component == u"..")
            return QStringLiteral("the destination name \"%1\" leaves the upload's folder").arg(destination);
        if (component.toUtf8().size() > maxComponentBytes) {
            return QStringLiteral("the destination name has a component longer than %1 bytes").arg(maxComponentBytes);
        }
    }
    return {};
}

bool UploadArea::isUploadId(const QString& uploadId)
{
    if (uploadId.isEmpty())
        return false;
    for (const QChar c : uploadId) {
        // Only digits and lower-case a to f are accepted, so an id holds no '/' or '.' and names
        // exactly one folder below the root.
        if (!(c.isDigit() || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString UploadArea::filePath(const QString& uploadId, const QString& destination) const
{
    // Both names are checked again here, so every path built from them stays under the root; an
    // empty result stands for a refused name.
    if (!isUploadId(uploadId) || !destinationProblem(destination).isEmpty())
        return {};
    return m_root + u'/' + uploadId + u'/' + destination;
}

// The checked names may still not fit where the data folder lies (a deep data folder, a file system
// with shorter names): that is the name's fault, told as such, not a failure of the disk.
QString UploadArea::fileSystemProblem(const QString& path) const
{
    const QByteArray encoded = QFile::encodeName(path);
    // The comparison is >= because the encoded path also needs its terminating zero within
    // PATH_MAX.
    if (encoded.size() >= PATH_MAX)
        return QStringLiteral("the destination name is too long for the service's file system");
    const long nameMax = pathconf(QFile::encodeName(m_root).constData(), _PC_NAME_MAX);
    // pathconf gives -1 when it fails or sets no limit, and 255 bytes is assumed then.
    const qsizetype limit = nameMax > 0 ? qsizetype(nameMax) : maxComponentBytes;
    // Only the part below the root is checked, since the root's own components already exist.
    for (const QString& component : path.mid(m_root.size()).split(u'/', Qt::SkipEmptyParts)) {
        if (QFile::encodeName(component).size() > limit)
            return QStringLiteral("the destination name has a component too long for the service's file system");
    }
    return {};
}

UploadArea::Written UploadArea::preparedPath(const QString& uploadId, const QString& destination, QString* path) const
{
    *path = filePath(uploadId, destination);
    if (path->isEmpty())
        return failure(Refusal::BadName, QStringLiteral("unsafe file name"));
    const QString problem = fileSystemProblem(*path);
    if (!problem.isEmpty())
        return failure(Refusal::BadName, problem);
    // Creates the upload folder and any subfolders of the destination; for example,
    // "pages/a_files/b.png" needs "root/id/pages/a_files".
    if (!QDir().mkpath(QFileInfo(*path).path()))
        return failure(Refusal::Failed, QStringLiteral("cannot create the folder for \"%1\"").arg(destination));
    return {};
}

UploadArea::Written UploadArea::writeAt(
    const QString& uploadId, const QString& destination, qint64 recordedSize, qint64 offset, const QByteArray& bytes)
{
    // A chunk may start anywhere up to the recorded size, but not beyond it, where it would leave
    // a hole.
    if (offset > recordedSize || offset < 0) {
        return failure(Refusal::Gap,
            QStringLiteral("the chunk starts at byte %1 but \"%2\" holds %3 bytes")
                .arg(offset)
                .arg(destination)
                .arg(recordedSize));
    }
    QString path;
    if (const Written prepared = preparedPath(uploadId, destination, &path); prepared.refusal != Refusal::None)
        return prepared;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return failure(Refusal::Failed, QStringLiteral("cannot open \"%1\": %2").arg(destination, file.errorString()));
    // A file shorter than its record has lost bytes that were counted as stored, and this is
    // refused rather than repaired.
    if (file.size() < recordedSize) {
        return failure(Refusal::Failed, QStringLiteral("\"%1\" holds fewer bytes than were recorded").arg(destination));
    }
    // Left-overs of a write that was never recorded go first: what follows is written after the record.
    if (file.size() > recordedSize && !file.resize(recordedSize))
        return failure(Refusal::Failed, QStringLiteral("cannot cut \"%1\": %2").arg(destination, file.errorString()));
    // Example: with 100 bytes recorded, a 50-byte chunk at offset 80 must match the stored bytes
    // 80 to 99. Its other 30 bytes go at 100, for a new size of 130. A chunk lying wholly inside,
    // such as 20 bytes at offset 10, is only compared and leaves the size at 100.
    const qint64 overlap = qMin(qint64(bytes.size()), recordedSize - offset);
    if (overlap > 0) {
        if (!file.seek(offset) || file.read(overlap) != bytes.first(overlap)) {
            return failure(Refusal::Different,
                QStringLiteral("the chunk at byte %1 of \"%2\" differs from the bytes stored there")
                    .arg(offset)
                    .arg(destination));
        }
    }
    const qint64 skip = qMax<qint64>(overlap, 0);
    const qint64 rest = bytes.size() - skip;
    if (rest > 0 && (!file.seek(recordedSize) || file.write(bytes.constData() + skip, rest) != rest || !file.flush())) {
        const QString error = QStringLiteral("cannot write \"%1\": %2").arg(destination, file.errorString());
        // Cut back so that a half-written tail is not left beyond the record.
        file.resize(recordedSize);
        return failure(Refusal::Failed, error);
    }
    // The size to record is the larger of the old record and the chunk's end.
    return { Refusal::None, {}, qMax(recordedSize, offset + bytes.size()) };
}

UploadArea::Written UploadArea::replace(const QString& uploadId, const QString& destination, const QByteArray& bytes)
{
    QString path;
    if (const Written prepared = preparedPath(uploadId, destination, &path); prepared.refusal != Refusal::None)
        return prepared;
    // Written beside and renamed over: a reader never sees half a file. No sync to disk per file:
    // a batch holds hundreds of small files.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return failure(Refusal::Failed, QStringLiteral("cannot write \"%1\": %2").arg(destination, file.errorString()));
    QFile::remove(path);
    if (!file.rename(path))
        return failure(Refusal::Failed, QStringLiteral("cannot store \"%1\": %2").arg(destination, file.errorString()));
    // After the rename the temporary file object names the stored file, and without this its
    // destructor would delete it.
    file.setAutoRemove(false);
    return { Refusal::None, {}, bytes.size() };
}

bool UploadArea::settle(const QString& uploadId, const QList<StoredFile>& files, QString* error)
{
    // For each recorded file, a file shorter than its record is an error, and a longer one is cut
    // back, dropping bytes of writes that were never recorded. The first problem stops the loop,
    // and files already trimmed stay trimmed.
    for (const StoredFile& stored : files) {
        QFile file(filePath(uploadId, stored.destination));
        // A refused name gives an empty path and is reported as short.
        if (file.fileName().isEmpty() || file.size() < stored.size) {
            *error = QStringLiteral("\"%1\" holds fewer bytes than were recorded").arg(stored.destination);
            return false;
        }
        if (file.size() > stored.size && !file.resize(stored.size)) {
            *error = QStringLiteral("cannot cut \"%1\": %2").arg(stored.destination, file.errorString());
            return false;
        }
    }
    return true;
}

void UploadArea::discard(const QString& uploadId)
{
    // Only a valid id is joined to the root, so the folder removed always lies directly under the
    // root.
    if (isUploadId(uploadId))
        QDir(m_root + u'/' + uploadId).removeRecursively();
}
