#include "uniquecachefile.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

QString UniqueCacheFile::create(const QString& folder, const QString& suffix)
{
    const QString usable = suffix.contains(QLatin1Char('/')) || suffix.contains(QChar(0)) ? QString() : suffix;
    for (const QString& place : { folder, QDir::tempPath() }) {
        if (place.isEmpty())
            continue;
        QString name = createIn(place, usable);
        if (name.isEmpty() && !usable.isEmpty())
            name = createIn(place, QString());
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("QZP.htm");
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
