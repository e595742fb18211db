#pragma once

#include <QDateTime>
#include <QString>

// Clears the cache folder of what no upload needs any more: every file and folder last written
// more than an hour ago. The caller skips it while an upload runs.
class CacheSweep {
public:
    static constexpr qint64 maxAgeMinutes = 60;

    explicit CacheSweep(const QString& folder);

    // Returns how many entries were removed; entries that resist are left for the next sweep.
    int run(const QDateTime& now = QDateTime::currentDateTime()) const;

    // The agent's coarse age of a last-write time, in local wall-clock terms: the difference is read
    // as a date counted from 1 January 1601 and weighed with 31-day months and 365-day years.
    // Exact below one day, which is all the hour limit needs. 0 for times in the future.
    static qint64 minutesSince(const QDateTime& then, const QDateTime& now);

private:
    static bool removeEntry(const QString& path);

    QString m_folder;
};
