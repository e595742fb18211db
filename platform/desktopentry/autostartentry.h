#pragma once

#include "desktopentry/desktopentryfile.h"
#include "vistrel_platform_export.h"

#include <QString>

// "Run when the desktop starts": the XDG autostart entry vistrel.desktop in the user's autostart
// folder. Switching it off marks the entry hidden and keeps the file, so the desktop remembers the
// choice; only unregistering removes it. A value object; file failures answer false.
class VISTREL_PLATFORM_EXPORT AutostartEntry {
public:
    // The entry starts `programPath`; the file lives in `autostartFolder`
    // (by default $XDG_CONFIG_HOME/autostart).
    explicit AutostartEntry(const QString& programPath, const QString& autostartFolder = defaultFolder());

    static QString defaultFolder();
    QString filePath() const;

    // On when the file exists, starts something and is not hidden.
    bool isOn() const;
    // Writes the entry starting this program, or marks the existing one hidden. False when the
    // file could not be written.
    bool setOn(bool on);
    bool toggle() { return setOn(!isOn()); }
    // True when no entry is left.
    bool remove();

    // The program path as one argument of a desktop entry's Exec key, quoted where needed.
    static QString execArgument(const QString& programPath);

private:
    DesktopEntryFile freshEntry() const;

    QString m_programPath;
    QString m_folder;
};
