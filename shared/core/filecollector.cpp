#include "filecollector.h"

#include "grabtarget.h"

#include <QDir>
#include <QFileInfo>

FileCollector::FileCollector(GrabTarget& target)
    : m_target(target)
{
}

FileCollector::Outcome FileCollector::collect(const QStringList& paths)
{
    m_fileCount = 0;
    m_walkedFolders.clear();
    if (!m_target.grabStart(m_grabId))
        return Outcome::NotStarted;
    for (const QString& path : paths) {
        if (!addSelected(path)) {
            m_target.grabCancel(m_grabId);
            return Outcome::TooManyFiles;
        }
    }
    if (m_fileCount == 0) {
        m_target.grabCancel(m_grabId);
        m_target.inform(noFilesMessage());
        return Outcome::NoFiles;
    }
    if (!m_target.grabEnd(m_grabId)) {
        m_target.grabCancel(m_grabId);
        return Outcome::NotHandedOver;
    }
    return Outcome::HandedOver;
}

bool FileCollector::addSelected(const QString& path)
{
    // A selected entry is taken even when hidden; only what is neither a folder nor a regular file
    // (gone, a pipe, a device, a socket, a dangling link) has nothing to upload.
    const QFileInfo info(path);
    if (info.isDir())
        return addFolder(info, QString());
    if (info.isFile())
        return addFile(info.absoluteFilePath(), QString());
    return true;
}

bool FileCollector::addFolder(const QFileInfo& folder, const QString& prefix)
{
    const QString canonical = folder.canonicalFilePath();
    if (canonical.isEmpty() || m_walkedFolders.contains(canonical))
        return true;
    m_walkedFolders.insert(canonical);
    // Without QDir::Hidden and QDir::System, hidden entries and special files are left out.
    const QFileInfoList entries
        = QDir(folder.absoluteFilePath())
              .entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            const QString inner = prefix.isEmpty() ? entry.fileName() : prefix + prefixSeparator + entry.fileName();
            if (!addFolder(entry, inner))
                return false;
        } else if (!addFile(entry.absoluteFilePath(), prefix)) {
            return false;
        }
    }
    return true;
}

bool FileCollector::addFile(const QString& path, const QString& prefix)
{
    // The agent's answer does not stop the walk: a file it refuses is simply not in the job.
    m_target.grabUrl(m_grabId, path, readableName(path, prefix));
    if (++m_fileCount > maxFiles) {
        m_target.inform(limitMessage());
        return false;
    }
    return true;
}

QString FileCollector::readableName(const QString& path, const QString& prefix)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return prefix.isEmpty() ? name : prefix + prefixSeparator + name;
}

QString FileCollector::limitMessage()
{
    return QStringLiteral("Upload is limited to %1 files at a time.").arg(maxFiles);
}

QString FileCollector::noFilesMessage()
{
    return QStringLiteral("No files selected. Please select at least one file or folder that contains files.");
}
