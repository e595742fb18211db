#include "handover/capturefile.h"

#include "core/agentsettings.h"
#include "pictures/jpegwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString candidate(const QString& folder, long number)
{
    return number == 0 ? folder + QStringLiteral("/Captured.jpg")
                       : folder + QStringLiteral("/Captured%1.jpg").arg(number);
}

} // namespace

QString CaptureFile::folderFor(const QString& installFolder) { return AgentSettings::toolWorkFolder(installFolder); }

QString CaptureFile::reserve(const QString& folder)
{
    // The temporary folder is shared with other users: a name is taken only by creating the file, so
    // a name that appears meanwhile, or a planted link, is skipped rather than written through.
    for (long number = 0; number >= 0; ++number) {
        const QString path = candidate(folder, number);
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

QString CaptureFile::save(const QImage& picture, const QString& folder, QString& errorText)
{
    if (picture.isNull()) {
        errorText = QStringLiteral("Invalid input data");
        return QString();
    }
    // No folder only this user may enter: the capture is not written anywhere others could read it.
    const QString path = folder.isEmpty() ? QString() : reserve(folder);
    if (path.isEmpty()) {
        errorText = QStringLiteral("Cannot open %1").arg(candidate(folder, 0));
        return QString();
    }
    // The picture is written beside its name and renamed onto it when whole: whoever is handed the
    // name, or watches the folder, never reads a picture that is still being written.
    QTemporaryFile part(QDir(folder).filePath(QStringLiteral(".Captured-XXXXXX.part")));
    if (!part.open()) {
        QFile::remove(path);
        errorText = QStringLiteral("Cannot open %1").arg(path);
        return QString();
    }
    part.close();
    if (!JpegWriter::writeJpeg(picture, quality, part.fileName(), errorText)) {
        QFile::remove(path);
        return QString();
    }
    if (::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        errorText = QStringLiteral("Cannot write %1").arg(path);
        QFile::remove(path);
        return QString();
    }
    return path;
}
