#pragma once

#include "desktopentry/dbusactivationfile.h"

#include <QString>

// Makes the agent known to the desktop: a D-Bus activation file, so a client asking for
// deskagent.PollingClient starts it, and the autostart entry, so it runs at log-in.
class Registration {
public:
    // `programPath` is the agent's absolute program path; the folders default to the user's
    // $XDG_DATA_HOME/dbus-1/services and $XDG_CONFIG_HOME/autostart.
    explicit Registration(const QString& programPath, const QString& servicesFolder = defaultServicesFolder(),
        const QString& autostartFolder = QString());

    static QString defaultServicesFolder();
    QString serviceFilePath() const;
    QString autostartFilePath() const;

    // Writes both files; registering also switches "run when the desktop starts" on.
    bool registerServer();
    // Removes both; true when neither is left.
    bool unregisterServer();
    // What went wrong in the last call, for the user.
    QString error() const { return m_error; }

private:
    DBusActivationFile activationFile() const;
    bool fail(const QString& message);

    QString m_programPath;
    QString m_servicesFolder;
    QString m_autostartFolder;
    QString m_error;
};
