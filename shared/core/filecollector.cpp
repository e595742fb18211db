#include "core/filecollector.h"

#include "core/grabtarget.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Entry {
    QByteArray name;
    QString text;
};

// One folder of the walk. Only the folder being read holds an open descriptor; its parent is
// opened again when the walk climbs back, so a deep tree never needs a descriptor per level.
struct Folder {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<Entry> entries;
    size_t next = 0;
    // The lengths of the walk's path, path text and name prefix while this folder is read.
    qsizetype pathSize = 0;
    qsizetype textSize = 0;
    qsizetype prefixSize = 0;
};

std::pair<quint64, quint64> identity(const struct stat& status)
{
    return { quint64(status.st_dev), quint64(status.st_ino) };
}

// The name as text, or a null string when it is not valid UTF-8 (the agent is handed paths as
// text, so such a file could not be named to it).
QString nameText(const QByteArray& name)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(name);
    return decoder.hasError() ? QString() : text;
}

// Reads the entries of the open folder `fd` in name order (case ignored first), hidden ones left
// out; false when it cannot be read. Names that are not UTF-8 come back with a null text.
bool readEntries(int fd, std::vector<Entry>& entries)
{
    const int listing = ::dup(fd);
    DIR* folder = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!folder) {
        if (listing >= 0)
            ::close(listing);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.') {
            const QByteArray name(entry->d_name);
            entries.push_back({ name, nameText(name) });
        }
        errno = 0;
    }
    const bool complete = errno == 0;
    ::closedir(folder);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int order = a.text.compare(b.text, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return complete;
}

FileCollector::Reason statFailure(int error, int folderFd, const char* name)
{
    struct stat link;
    switch (error) {
    case ENOENT:
        return ::fstatat(folderFd, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)
            ? FileCollector::Reason::BrokenLink
            : FileCollector::Reason::Missing;
    case ELOOP:
        return FileCollector::Reason::BrokenLink;
    case ENAMETOOLONG:
        return FileCollector::Reason::PathTooLong;
    default:
        return FileCollector::Reason::Unreadable;
    }
}

// Opens `folder`'s parent again from `child` (climbing "..") and checks it is the folder that was
// left; when the child was reached through a link, ".." leads elsewhere and the parent's path is
// opened instead. -1 when neither is the same folder any more.
int reopenParent(int child, const Folder& parent, const QByteArray& parentPath)
{
    struct stat status;
    for (int fd : { ::openat(child, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC),
             ::open(parentPath.isEmpty() ? "/" : parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) }) {
        if (fd < 0)
            continue;
        if (::fstat(fd, &status) == 0 && status.st_dev == parent.device && status.st_ino == parent.inode)
            return fd;
        ::close(fd);
    }
    return -1;
}

} // namespace

FileCollector::FileCollector(GrabTarget& target)
    : m_target(target)
{
}

FileCollector::Outcome FileCollector::collect(const QStringList& paths, const QList<LeftOut>& leftOutBefore)
{
    m_fileCount = 0;
    m_leftOut = leftOutBefore;
    m_walkedFolders.clear();
    if (!m_target.grabStart(m_grabId))
        return Outcome::NotStarted;
    for (const QString& path : paths) {
        if (!addSelected(path)) {
            m_target.grabCancel(m_grabId);
            return Outcome::TooManyFiles;
        }
    }
    const QString leftOutText = leftOutMessage(m_leftOut);
    if (m_fileCount == 0) {
        m_target.grabCancel(m_grabId);
        m_target.inform(
            leftOutText.isEmpty() ? noFilesMessage() : noFilesMessage() + QStringLiteral("\n\n") + leftOutText);
        return Outcome::NoFiles;
    }
    if (!m_target.grabEnd(m_grabId)) {
        m_target.grabCancel(m_grabId);
        return Outcome::NotHandedOver;
    }
    if (!leftOutText.isEmpty())
        m_target.inform(leftOutText);
    return Outcome::HandedOver;
}

bool FileCollector::addSelected(const QString& path)
{
    // A selected entry is taken even when hidden; only what is neither a folder nor a regular file
    // has nothing to upload.
    QString text = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1); // the root folder: its entries are "/" + name
    const QByteArray raw = QFile::encodeName(text);
    if (raw.size() >= PATH_MAX) {
        leaveOut(text, Reason::PathTooLong);
        return true;
    }
    struct stat status;
    if (::stat(raw.isEmpty() ? "/" : raw.constData(), &status) != 0) {
        leaveOut(text, statFailure(errno, AT_FDCWD, raw.constData()));
        return true;
    }
    if (S_ISDIR(status.st_mode))
        return addFolder(raw, text);
    if (S_ISREG(status.st_mode))
        return addFile(text, readableName(text, QString()));
    leaveOut(text, Reason::NotAFile);
    return true;
}

bool FileCollector::addFolder(const QByteArray& path, const QString& text)
{
    QByteArray walkPath = path;
    QString walkText = text;
    QString prefix;
    std::vector<Folder> stack;
    const auto closeAll = [&stack] {
        for (Folder& folder : stack) {
            if (folder.fd >= 0)
                ::close(folder.fd);
        }
    };

    // Enters the folder opened as `fd` (or leaves it out): true when it is to be walked.
    const auto enter = [&](int fd, const QString& shownPath) {
        struct stat status;
        if (fd < 0 || ::fstat(fd, &status) != 0) {
            if (fd >= 0)
                ::close(fd);
            leaveOut(shownPath, Reason::Unreadable);
            return false;
        }
        if (m_walkedFolders.contains(identity(status))) {
            ::close(fd);
            return false;
        }
        m_walkedFolders.insert(identity(status));
        Folder folder;
        folder.fd = fd;
        folder.device = status.st_dev;
        folder.inode = status.st_ino;
        if (!readEntries(fd, folder.entries)) {
            ::close(fd);
            leaveOut(shownPath, Reason::Unreadable);
            return false;
        }
        folder.pathSize = walkPath.size();
        folder.textSize = walkText.size();
        folder.prefixSize = prefix.size();
        stack.push_back(std::move(folder));
        return true;
    };

    enter(::open(path.isEmpty() ? "/" : path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), text);
    while (!stack.empty()) {
        Folder& folder = stack.back();
        walkPath.truncate(folder.pathSize);
        walkText.truncate(folder.textSize);
        prefix.truncate(folder.prefixSize);
        if (folder.next == folder.entries.size()) {
            const int child = folder.fd;
            stack.pop_back();
            if (!stack.empty()) {
                Folder& parent = stack.back();
                parent.fd = reopenParent(child, parent, walkPath.left(parent.pathSize));
                if (parent.fd < 0) {
                    // The folder was moved or replaced meanwhile: what was not read yet is left out.
                    for (; parent.next < parent.entries.size(); ++parent.next)
                        leaveOut(
                            walkText.left(parent.textSize) + u'/' + parent.entries[parent.next].text, Reason::Missing);
                }
            }
            ::close(child);
            continue;
        }
        const Entry& entry = folder.entries[folder.next++];
        const QString shown = walkText + u'/' + (entry.text.isNull() ? QString::fromUtf8(entry.name) : entry.text);
        if (entry.text.isNull()) {
            leaveOut(shown, Reason::NameNotUtf8);
            continue;
        }
        if (walkPath.size() + 1 + entry.name.size() >= PATH_MAX) {
            leaveOut(shown, Reason::PathTooLong);
            continue;
        }
        struct stat status;
        if (::fstatat(folder.fd, entry.name.constData(), &status, 0) != 0) {
            leaveOut(shown, statFailure(errno, folder.fd, entry.name.constData()));
            continue;
        }
        if (S_ISREG(status.st_mode)) {
            if (!addFile(shown, readableName(entry.text, prefix))) {
                closeAll();
                return false;
            }
        } else if (!S_ISDIR(status.st_mode)) {
            leaveOut(shown, Reason::NotAFile);
        } else if (!m_walkedFolders.contains(identity(status))) {
            const int parentFd = folder.fd;
            const int childFd = ::openat(parentFd, entry.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            walkPath += '/' + entry.name;
            walkText = shown;
            prefix = prefix.isEmpty() ? entry.text : prefix + prefixSeparator + entry.text;
            // `folder` may move when the stack grows: the parent is closed through its saved number.
            if (enter(childFd, shown)) {
                stack[stack.size() - 2].fd = -1;
                ::close(parentFd);
            }
        }
    }
    return true;
}

bool FileCollector::addFile(const QString& path, const QString& name)
{
    // The agent's answer does not stop the walk: a file it refuses is simply not in the job.
    m_target.grabUrl(m_grabId, path, name);
    if (++m_fileCount > maxFiles) {
        m_target.inform(limitMessage());
        return false;
    }
    return true;
}

void FileCollector::leaveOut(const QString& path, Reason reason) { m_leftOut.append({ path, reason }); }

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

QString FileCollector::leftOutReason(Reason reason)
{
    switch (reason) {
    case Reason::NotAFile:
        return QStringLiteral("not a file");
    case Reason::Missing:
        return QStringLiteral("not found");
    case Reason::BrokenLink:
        return QStringLiteral("a link to nothing");
    case Reason::Unreadable:
        return QStringLiteral("cannot be read");
    case Reason::NameNotUtf8:
        return QStringLiteral("the name is not UTF-8");
    case Reason::PathTooLong:
        return QStringLiteral("the path is too long");
    }
    return {};
}

QString FileCollector::leftOutMessage(const QList<LeftOut>& leftOut)
{
    if (leftOut.isEmpty())
        return {};
    QStringList named;
    for (const LeftOut& entry : leftOut.first(std::min<qsizetype>(leftOut.size(), leftOutNamed)))
        named << QStringLiteral("%1 (%2)").arg(entry.path, leftOutReason(entry.reason));
    if (leftOut.size() > leftOutNamed)
        named << QStringLiteral("…");
    return QStringLiteral("%1 files were left out: %2").arg(leftOut.size()).arg(named.join(QStringLiteral(", ")));
}
