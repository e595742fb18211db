#include "startup/cachesweep.h"

#include <QDir>
#include <QFileInfo>

namespace {

// 1601 years, one month and one day: what a zero difference reads as.
constexpr qint64 zeroDateMinutes = 1601 * 525600LL + 44640 + 1440;

// The wall-clock reading of a time, taken as if it were UTC so differences ignore zone changes.
QDateTime wallClock(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

} // namespace

CacheSweep::CacheSweep(const QString& folder)
    : m_folder(folder)
{
}

qint64 CacheSweep::minutesSince(const QDateTime& then, const QDateTime& now)
{
    const qint64 difference = wallClock(then).msecsTo(wallClock(now));
    if (difference < 0)
        return 0;
    const QDateTime asDate = QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(difference);
    const QDate date = asDate.date();
    const QTime time = asDate.time();
    return date.day() * 1440LL + date.month() * 44640LL + date.year() * 525600LL + time.hour() * 60LL + time.minute()
        - zeroDateMinutes;
}

int CacheSweep::run(const QDateTime& now) const
{
    if (m_folder.isEmpty())
        return 0;
    int removed = 0;
    const QFileInfoList entries
        = QDir(m_folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (minutesSince(entry.lastModified(), now) > maxAgeMinutes && removeEntry(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

bool CacheSweep::removeEntry(const QString& path)
{
    const QFileInfo entry(path);
    // A link is removed itself, never what it points to.
    if (entry.isDir() && !entry.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}
