#pragma once

// A LibreOffice profile folder that only this conversion uses while it runs, and an empty work
// folder beside it: the first free one of a small pool under the work folder, locked for the life of
// this object (and waited for while all are taken), kept afterwards so a later conversion starts warm.
// A running LibreOffice of the user, with its own profile, is never asked to convert. What a
// conversion killed with its host left behind is cleared when its profile is taken again: LibreOffice
// processes still running on the profile are ended, and its work folder and unfinished output are
// removed. Any thread.
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

class ConverterProfile {
public:
    // Two, as many as conversions run at a time in one process.
    static constexpr int poolSize = 2;

    // Waits for a free profile until `stopRequested` answers true.
    ConverterProfile(const QString& workFolder, const std::function<bool()>& stopRequested);
    // Removes the work folder.
    ~ConverterProfile();
    ConverterProfile(const ConverterProfile&) = delete;
    ConverterProfile& operator=(const ConverterProfile&) = delete;

    // Absolute path of the profile folder; empty when none could be locked or made.
    QString path() const { return m_path; }
    // An empty folder for this conversion's files.
    QString workPath() const { return m_path.isEmpty() ? QString() : m_path + QStringLiteral("-work"); }
    // Remembers the page this conversion writes, so that it is removed should the conversion never
    // finish; false when it could not be written.
    bool notePendingOutput(const QString& outputPath) const;

    // The LibreOffice argument that runs it on `profilePath`.
    static QString userInstallationArgument(const QString& profilePath);
    // Kills the processes of this user started with that argument; how many there were.
    static int endProcessesOn(const QString& profilePath);

private:
    bool take(const QString& folder);
    void clearLeftovers() const;

    QString m_workFolder;
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
};
