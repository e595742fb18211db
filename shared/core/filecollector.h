#pragma once

// Turns a selection of files and folders into one grab job of the agent: every file of the selection
// and of its folders, walked in name order, with a readable name, at most maxFiles files. Borrows its
// GrabTarget for one run; same thread as the target. A job that cannot be completed is always
// cancelled, and the user is told why when it was the selection's fault.
#include "vistrel_core_export.h"

#include <QSet>
#include <QString>
#include <QStringList>

class GrabTarget;
class QFileInfo;

class VISTREL_CORE_EXPORT FileCollector {
public:
    enum class Outcome {
        HandedOver, // the job went to the agent with all files
        NotStarted, // the agent would not open a job; nothing was shown
        TooManyFiles, // more than maxFiles files: the limit message, the job cancelled
        NoFiles, // nothing to upload: the "No files selected" message, the job cancelled
        NotHandedOver, // the agent refused the finished job; it was cancelled
    };

    static constexpr long maxFiles = 500;
    // Joins the folder names of a file's readable name, outermost first.
    static inline const QString prefixSeparator = QStringLiteral(" > ");

    explicit FileCollector(GrabTarget& target);

    Outcome collect(const QStringList& paths);
    // How many files the last run added to its job.
    long fileCount() const { return m_fileCount; }

    // A file's readable name: its file name without the last extension. A leading dot (a hidden
    // file's name) is not an extension, so ".profile" keeps its name.
    static QString readableName(const QString& path, const QString& prefix);
    static QString limitMessage();
    static QString noFilesMessage();

private:
    // False when the walk must stop (the limit was passed).
    bool addSelected(const QString& path);
    bool addFolder(const QFileInfo& folder, const QString& prefix);
    bool addFile(const QString& path, const QString& prefix);

    GrabTarget& m_target;
    qint32 m_grabId = 0;
    long m_fileCount = 0;
    // Canonical paths of the folders walked in this run, so a folder reached again (through a
    // symbolic link, a cycle, or a selection that holds it twice) is walked once.
    QSet<QString> m_walkedFolders;
};
