#include "converterprofile.h"

#include "itemkind.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const QString poolFolderName = QStringLiteral("QZ-converter");
const QString pendingOutputName = QStringLiteral("output");
constexpr int waitMilliseconds = 100;
// How long ended processes get to go before the profile is used anyway.
constexpr int endGraceMilliseconds = 5000;

// The cache clean-up removes entries of the cache folder that have not changed for an hour; a pool
// in use is marked fresh so that a warm profile is not taken away under a conversion.
void markInUse(const QString& folder) { ::utimes(QFile::encodeName(folder).constData(), nullptr); }

// The processes of this user whose command line holds `argument`.
QList<pid_t> processesWith(const QByteArray& argument)
{
    QList<pid_t> found;
    const uid_t user = ::getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == ::getpid())
            continue;
        struct stat status { };
        const QByteArray folder = "/proc/" + entry.toLatin1();
        if (::stat(folder.constData(), &status) != 0 || status.st_uid != user)
            continue;
        QFile commandLine(QString::fromLatin1(folder + "/cmdline"));
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        if (commandLine.readAll().split('\0').contains(argument))
            found.append(pid);
    }
    return found;
}

}

ConverterProfile::ConverterProfile(const QString& workFolder, const std::function<bool()>& stopRequested)
    : m_workFolder(QDir(workFolder).absolutePath())
{
    const QString pool = QDir(m_workFolder).filePath(poolFolderName);
    if (!QDir().mkpath(pool))
        return;
    for (;;) {
        markInUse(pool);
        for (int index = 0; index < poolSize; ++index) {
            if (take(QDir(pool).filePath(QStringLiteral("profile-%1").arg(index))))
                return;
        }
        if (stopRequested && stopRequested())
            return;
        QThread::msleep(waitMilliseconds);
    }
}

ConverterProfile::~ConverterProfile()
{
    if (!m_path.isEmpty())
        QDir(workPath()).removeRecursively();
}

bool ConverterProfile::take(const QString& folder)
{
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
    // A lock is never too old while its conversion runs; one left by a conversion whose process is
    // gone is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    m_path = folder;
    clearLeftovers();
    if (!QDir().mkpath(m_path) || !QDir().mkpath(workPath()))
        m_path.clear();
    return true;
}

void ConverterProfile::clearLeftovers() const
{
    // LibreOffice of a conversion whose host died would answer the next one on this profile.
    if (endProcessesOn(m_path) > 0) {
        const QByteArray argument = userInstallationArgument(m_path).toLocal8Bit();
        const QDeadlineTimer grace(endGraceMilliseconds);
        while (!processesWith(argument).isEmpty() && !grace.hasExpired())
            QThread::msleep(waitMilliseconds / 10);
    }
    const QString work = workPath();
    QFile pending(QDir(work).filePath(pendingOutputName));
    if (pending.open(QIODevice::ReadOnly)) {
        const QString output = QString::fromUtf8(pending.readAll());
        pending.close();
        // Only a page of this work folder is removed, whatever the note says.
        if (!output.isEmpty() && QFileInfo(output).absolutePath() == m_workFolder) {
            QFile::remove(output);
            QDir(ItemKind::withoutExtension(output) + QStringLiteral("_files")).removeRecursively();
        }
    }
    QDir(work).removeRecursively();
}

bool ConverterProfile::notePendingOutput(const QString& outputPath) const
{
    QSaveFile note(QDir(workPath()).filePath(pendingOutputName));
    return note.open(QIODevice::WriteOnly) && note.write(QFileInfo(outputPath).absoluteFilePath().toUtf8()) >= 0
        && note.commit();
}

QString ConverterProfile::userInstallationArgument(const QString& profilePath)
{
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profilePath).toString();
}

int ConverterProfile::endProcessesOn(const QString& profilePath)
{
    const QList<pid_t> processes = processesWith(userInstallationArgument(profilePath).toLocal8Bit());
    for (const pid_t pid : processes)
        ::kill(pid, SIGKILL);
    return int(processes.size());
}
