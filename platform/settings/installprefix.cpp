/*
 * Finds the install prefix from the running program's folder and derives the library and settings
 * folders from it; the For variants accept any prefix.
 */
#include "settings/installprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString InstallPrefix::path()
{
    // Library code may run before the application object exists; the kernel knows the program too.
    const QString programFolder = QCoreApplication::instance()
        ? QCoreApplication::applicationDirPath()
        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString above = programFolder + QStringLiteral("/..");
    const QString canonical = QDir(above).canonicalPath();
    // canonicalPath is empty for a folder that does not exist, so the path then comes back only
    // cleaned, e.g. /opt/x/bin/.. as /opt/x.
    return canonical.isEmpty() ? QDir::cleanPath(above) : canonical;
}

QString InstallPrefix::libraryFolder() { return libraryFolderFor(path()); }

QString InstallPrefix::libraryFolderFor(const QString& prefix)
{
    return QDir::cleanPath(prefix) + QStringLiteral("/lib/vistrel");
}

QString InstallPrefix::settingsFolder() { return settingsFolderFor(path()); }

QString InstallPrefix::settingsFolderFor(const QString& prefix)
{
    const QString cleaned = QDir::cleanPath(prefix);
    // Comparing the cleaned prefix means /usr/ and /usr/. map to the system folder too.
    if (cleaned == QLatin1String("/usr") || cleaned == QLatin1String("/"))
        return QStringLiteral("/etc/vistrel");
    return cleaned + QStringLiteral("/etc/vistrel");
}
