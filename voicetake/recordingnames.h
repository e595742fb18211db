#pragma once

// Where a recording is written and what it is called. Pure apart from the file system calls named
// below; any thread. Each choice falls back to the next; only a new wave path can fail.
#include <QDateTime>
#include <QLocale>
#include <QString>

class RecordingNames {
public:
    // The folder beside the programs' cache ("Cache" under the install folder) when it exists and is writable, else
    // the system's temporary folder, else the current folder.
    static QString workFolder();

    // A new unique file "QZ…" in `folder` (else in the temporary folder; only absolute folders),
    // renamed to its name + ".vistrel_recording.wav" (the name stays as made when the rename fails).
    // The file exists afterwards, empty. Empty when no folder can take it: saving then fails.
    static QString newWavePath(const QString& folder);
    // The wave path + ".mp3".
    static QString mp3Path(const QString& wavePath);

    // "Recording " + the long date + " " + the time as "hh:mm:ss" on the 12-hour clock, without an
    // AM/PM mark.
    static QString documentName(const QDateTime& when, const QLocale& locale = QLocale::system());
};
