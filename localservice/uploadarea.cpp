/*
 * Stores each upload's files in a folder named by its id under the root, as chunks appended to a
 * file or as whole files. filePath checks both the id and the destination before it builds a path,
 * and preparedPath adds the creation of the missing parent folders. append and replace both start
 * from preparedPath, so neither writes to a path that failed those checks. discard removes an
 * upload's whole folder, and only for a well-formed id.
 */
#include "uploadarea.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// Counted in UTF-8 bytes, not characters: a component of 128 "é" is 256 bytes and is refused.
constexpr qsizetype maxComponentBytes = 255;

} // namespace

UploadArea::UploadArea(const QString& root)
    : m_root(root)
{
}

QString UploadArea::destinationProblem(const QString& destination)
{
    if (destination.isEmpty())
        return QStringLiteral("the destination name is empty");
    if (destination.contains(QChar(0)))
        return QStringLiteral("the destination name holds a NUL character");
    if (destination.contains(u'\\'))
        return QStringLiteral("the destination name \"%1\" holds a backslash").arg(destination);
    if (destination.startsWith(u'/'))
        return QStringLiteral("the destination name \"%1\" is an absolute path").arg(destination);
    // Splitting on '/' turns "a//b" or a trailing "a/" into an empty component, which the loop
    // refuses.
    const QStringList components = destination.split(u'/');
    for (const QString& component : components) {
        if (component.isEmpty())
            return QStringLiteral("the destination name \"%1\" has an empty path component").arg(destination);
        // A "." or ".." component is refused wherever it stands, so even "a/../b", which stays
        // inside the folder, is refused.
        if (component == u"." || component == u"..")
            return QStringLiteral("the destination name \"%1\" leaves the upload's folder").arg(destination);
        if (component.toUtf8().size() > maxComponentBytes)
            return QStringLiteral("the destination name \"%1\" has a component longer than 255 bytes").arg(destination);
    }
    return {};
}

bool UploadArea::isUploadId(const QString& uploadId)
{
    if (uploadId.isEmpty())
        return false;
    for (const QChar c : uploadId) {
        // Only digits and the lowercase letters a to f pass, so an id can never hold a separator,
        // a dot or an uppercase letter. QChar::isDigit also accepts decimal digits of other
        // scripts.
        if (!(c.isDigit() || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString UploadArea::filePath(const QString& uploadId, const QString& destination) const
{
    if (!isUploadId(uploadId) || !destinationProblem(destination).isEmpty())
        return {};
    // The parts are joined only after both checks have passed, so the result always lies below
    // <root>/<upload id>.
    return m_root + u'/' + uploadId + u'/' + destination;
}

QString UploadArea::preparedPath(const QString& uploadId, const QString& destination, QString* error) const
{
    const QString path = filePath(uploadId, destination);
    if (path.isEmpty()) {
        *error = QStringLiteral("unsafe file name");
        return {};
    }
    // mkpath creates every missing folder on the way to the file's parent and also succeeds when
    // the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        *error = QStringLiteral("cannot create the folder for \"%1\"").arg(destination);
        return {};
    }
    return path;
}

bool UploadArea::append(
    const QString& uploadId, const QString& destination, const QByteArray& bytes, qint64* newSize, QString* error)
{
    const QString path = preparedPath(uploadId, destination, error);
    if (path.isEmpty())
        return false;
    QFile file(path);
    // Append mode creates a missing file and keeps the bytes of an existing one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QStringLiteral("cannot open \"%1\": %2").arg(destination, file.errorString());
        return false;
    }
    // The length before the write lets a failed write or flush be cut back, so no partial chunk
    // stays on disk. *newSize is set only on success.
    const qint64 before = file.size();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("cannot write \"%1\": %2").arg(destination, file.errorString());
        file.resize(before);
        return false;
    }
    *newSize = file.size();
    return true;
}

bool UploadArea::replace(const QString& uploadId, const QString& destination, const QByteArray& bytes, QString* error)
{
    const QString path = preparedPath(uploadId, destination, error);
    if (path.isEmpty())
        return false;
    // Written beside and renamed over: a reader never sees half a file. No sync to disk per file:
    // a batch holds hundreds of small files.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("cannot write \"%1\": %2").arg(destination, file.errorString());
        return false;
    }
    // QFile::rename does not overwrite an existing file, so the old version is removed before the
    // new one takes its name.
    QFile::remove(path);
    if (!file.rename(path)) {
        *error = QStringLiteral("cannot store \"%1\": %2").arg(destination, file.errorString());
        return false;
    }
    // Once the file has been renamed into place, auto-removal is turned off so the destructor does
    // not delete the stored file.
    file.setAutoRemove(false);
    return true;
}

void UploadArea::discard(const QString& uploadId)
{
    // Without a well-formed id nothing is removed. An empty id would otherwise name the root
    // itself.
    if (isUploadId(uploadId))
        QDir(m_root + u'/' + uploadId).removeRecursively();
}
