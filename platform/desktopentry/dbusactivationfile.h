#pragma once

#include "vistrel_platform_export.h"

#include <QString>

// The session bus's activation file for one well-known name, so that a client calling that name
// starts the program: "<folder>/<name>.service". A value object; failures answer false.
class VISTREL_PLATFORM_EXPORT DBusActivationFile {
public:
    // The folder defaults to the user's $XDG_DATA_HOME/dbus-1/services.
    explicit DBusActivationFile(const QString& busName, const QString& servicesFolder = defaultFolder());

    static QString defaultFolder();
    QString filePath() const;

    // Writes the file starting `programPath`, an absolute path; false when it could not be written.
    bool write(const QString& programPath) const;
    // True when no file is left.
    bool remove() const;

    // The program path as the Exec value of a service file (which the bus reads like a shell word).
    static QString execValue(const QString& programPath);

private:
    QString m_busName;
    QString m_folder;
};
