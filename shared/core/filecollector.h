#pragma once

// Turns a selection of files and folders into one grab job of the agent: every regular file of the
// selection and of its folders, walked in name order, with a readable name, at most maxFiles files.
// Borrows its GrabTarget for one run; same thread as the target. A job that cannot be completed is
// always cancelled, and the user is told why when it was the selection's fault. What cannot be
// handed over (devices, pipes and sockets, also behind links; links to nothing; folders that cannot
// be read; names that are not UTF-8; paths longer than the system allows) is left out, counted and
// named in the message the user is shown. Hidden entries inside folders are skipped silently. The
// walk takes time in proportion to the entries it meets, however deep the tree, and keeps one
// folder open at a time.
#include "vistrel_core_export.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

class GrabTarget;

class VISTREL_CORE_EXPORT FileCollector {
public:
    enum class Outcome {
        HandedOver, // the job went to the agent with all files
        NotStarted, // the agent would not open a job; nothing was shown
        TooManyFiles, // more than maxFiles files: the limit message, the job cancelled
        NoFiles, // nothing to upload: the "No files selected" message, the job cancelled
        NotHandedOver, // the agent refused the finished job; it was cancelled
    };

    // Why an entry was left out; each has its text (leftOutReason).
    enum class Reason {
        NotAFile, // a device, pipe or socket, or a link to one
        Missing, // gone before it was read
        BrokenLink, // a link to nothing
        Unreadable, // a folder or an entry the user may not read
        NameNotUtf8, // a name the agent could not be handed
        PathTooLong, // longer than the system lets a path be
    };
    struct LeftOut {
        QString path;
        Reason reason;
    };

    static constexpr long maxFiles = 500;
    // The message names at most this many of the entries left out.
    static constexpr int leftOutNamed = 10;
    // Joins the folder names of a file's readable name, outermost first.
    static inline const QString prefixSeparator = QStringLiteral(" > ");

    explicit FileCollector(GrabTarget& target);

    // `leftOutBefore`: selected entries the caller could not even name (they join the count).
    Outcome collect(const QStringList& paths, const QList<LeftOut>& leftOutBefore = {});
    // How many files the last run added to its job.
    long fileCount() const { return m_fileCount; }
    // What the last run left out, in the order met.
    const QList<LeftOut>& leftOut() const { return m_leftOut; }

    // A file's readable name: its file name without the last extension. A leading dot (a hidden
    // file's name) is not an extension, so ".profile" keeps its name.
    static QString readableName(const QString& path, const QString& prefix);
    static QString limitMessage();
    static QString noFilesMessage();
    // "N files were left out: " and the first of them with their reasons; empty for none.
    static QString leftOutMessage(const QList<LeftOut>& leftOut);
    static QString leftOutReason(Reason reason);

private:
    // Each returns false when the walk must stop (the limit was passed).
    bool addSelected(const QString& path);
    bool addFolder(const QByteArray& path, const QString& text);
    bool addFile(const QString& path, const QString& name);
    void leaveOut(const QString& path, Reason reason);

    GrabTarget& m_target;
    qint32 m_grabId = 0;
    long m_fileCount = 0;
    QList<LeftOut> m_leftOut;
    // Device and inode of the folders walked in this run, so a folder reached again (through a
    // symbolic link, a cycle, or a selection that holds it twice) is walked once.
    QSet<std::pair<quint64, quint64>> m_walkedFolders;
};
