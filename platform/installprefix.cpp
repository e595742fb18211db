#include "installprefix.h"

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
    return canonical.isEmpty() ? QDir::cleanPath(above) : canonical;
}
