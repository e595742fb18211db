#include "pictures/uniquecachefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Made, or taken when it is this user's own, a real folder, and closed to others.
bool isOwnPrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status { };
    if (lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid())
        return false;
    return (status.st_mode & 077) == 0 || chmod(path.constData(), 0700) == 0;
}

} // namespace

QString UniqueCacheFile::create(const QString& folder, const QString& suffix, QString* errorText)
{
    const QString usable = suffix.contains(QLatin1Char('/')) || suffix.contains(QChar(0)) ? QString() : suffix;
    // The private folder is looked for (and made) only when the given one cannot take the file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString place = attempt == 0 ? folder : privateFolder();
        if (place.isEmpty() || QDir::isRelativePath(place))
            continue;
        QString name = createIn(place, usable);
        if (name.isEmpty() && !usable.isEmpty())
            name = createIn(place, QString());
        if (!name.isEmpty())
            return name;
    }
    if (errorText)
        *errorText = QStringLiteral("No folder can take the prepared files: neither %1 nor the temporary folder is "
                                    "writable")
                         .arg(folder.isEmpty() ? QStringLiteral("the cache folder") : folder);
    return {};
}

QString UniqueCacheFile::privateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !QDir::isRelativePath(runtime) && QFileInfo(runtime).isDir()) {
        const QString folder = QDir(runtime).filePath(QStringLiteral("vistrel"));
        if (isOwnPrivateFolder(folder))
            return folder;
    }
    const QString temporary = QDir::tempPath();
    if (QDir::isRelativePath(temporary))
        return {};
    const QString folder = QDir(temporary).filePath(QStringLiteral("vistrel-%1").arg(getuid()));
    return isOwnPrivateFolder(folder) ? folder : QString();
}

// The suffix is part of the exclusive creation, so there is no moment in which the name without it
// exists and no later rename that could replace someone else's file.
QString UniqueCacheFile::createIn(const QString& folder, const QString& suffix)
{
    const QByteArray tail = QFile::encodeName(QStringLiteral(".TMP") + suffix);
    QByteArray pattern = QFile::encodeName(QDir(folder).filePath(QStringLiteral("QZXXXXXX"))) + tail;
    const int fd = mkstemps(pattern.data(), int(tail.size()));
    if (fd < 0)
        return {};
    ::close(fd);
    return QFile::decodeName(pattern);
}
