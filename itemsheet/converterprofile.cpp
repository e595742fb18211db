#include "converterprofile.h"

#include <QDir>

#include <sys/time.h>

namespace {

// Enough for the conversions of several upload windows at once.
constexpr int poolSize = 8;

const QString poolFolderName = QStringLiteral("QZ-converter");

// The cache clean-up removes entries of the cache folder that have not changed for an hour; a pool
// in use is marked fresh so that a warm profile is not taken away under a conversion.
void markInUse(const QString& folder) { ::utimes(QFile::encodeName(folder).constData(), nullptr); }

}

ConverterProfile::ConverterProfile(const QString& workFolder)
{
    const QString pool = QDir(workFolder).absoluteFilePath(poolFolderName);
    if (!QDir().mkpath(pool))
        return;
    markInUse(pool);
    for (int index = 0; index < poolSize; ++index) {
        const QString folder = QDir(pool).filePath(QStringLiteral("profile-%1").arg(index));
        auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
        // A lock is never too old while its conversion runs; one left by a conversion that died is
        // taken over once its process is gone.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        if (!QDir().mkpath(folder))
            return;
        m_lock = std::move(lock);
        m_path = folder;
        return;
    }
}
