/*
 * Writes and removes the session bus's service file for one bus name. The file holds a single
 * D-BUS Service group with the name and an Exec value from execValue. It is written through
 * DesktopEntryFile, which creates the folder and replaces the file whole.
 */
#include "desktopentry/dbusactivationfile.h"

#include "desktopentry/desktopentryfile.h"

#include <QFile>
#include <QStandardPaths>

DBusActivationFile::DBusActivationFile(const QString& busName, const QString& servicesFolder)
    : m_busName(busName)
    , m_folder(servicesFolder)
{
}

QString DBusActivationFile::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dbus-1/services");
}

QString DBusActivationFile::filePath() const
{
    return m_folder + QLatin1Char('/') + m_busName + QStringLiteral(".service");
}

bool DBusActivationFile::write(const QString& programPath) const
{
    DesktopEntryFile file;
    const QString group = QStringLiteral("D-BUS Service");
    file.setValue(group, QStringLiteral("Name"), m_busName);
    file.setValue(group, QStringLiteral("Exec"), execValue(programPath));
    return file.write(filePath());
}

// Also true when there was no file to begin with.
bool DBusActivationFile::remove() const { return !QFile::exists(filePath()) || QFile::remove(filePath()); }

QString DBusActivationFile::execValue(const QString& programPath)
{
    // Single quotes keep every character as it is; a quote inside closes, escapes and reopens.
    QString quoted = programPath;
    // Example: /opt/it's/run becomes '/opt/it'\''s/run', which reads back as the same single word.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
