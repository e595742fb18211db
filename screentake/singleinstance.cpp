/*
 * Holds an exclusive flock on a per-user lock file, and the lock lasts as long as the descriptor
 * stays open.
 */
#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstance::SingleInstance(const QString& lockPath)
    : m_path(lockPath)
{
}

SingleInstance::~SingleInstance() { release(); }

QString SingleInstance::defaultLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime location, the temporary folder is used.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/screentakeAppMutex.lock");
}

bool SingleInstance::acquire()
{
    // A repeated acquire on an object that already holds the lock succeeds without reopening the
    // file.
    if (m_fd >= 0)
        return true;
    // O_NOFOLLOW refuses a symbolic link at the path.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return false;
    // LOCK_NB makes a held lock fail at once instead of waiting, and the descriptor is then closed
    // so the object stays unlocked.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    ::close(m_fd);
    m_fd = -1;
    return false;
}

void SingleInstance::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}
