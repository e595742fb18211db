/*
 * Writes and removes the three things that make the agent known on this user's desktop: the D-Bus
 * activation file, the autostart entry and the browsers' host manifests. Both directions work in a
 * fixed order and stop at the first step that fails, so earlier steps stay done. fail records the
 * message and returns false, so each step can return it directly.
 */
#include "startup/registration.h"

#include "bus/agentbus.h"
#include "desktopentry/autostartentry.h"
#include "desktopentry/dbusactivationfile.h"
#include "hostmanifests.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

Registration::Registration(const QString& programPath, const QString& servicesFolder, const QString& autostartFolder)
    : m_programPath(programPath)
    , m_servicesFolder(servicesFolder)
    , m_autostartFolder(autostartFolder.isEmpty() ? AutostartEntry::defaultFolder() : autostartFolder)
{
}

QString Registration::defaultServicesFolder() { return DBusActivationFile::defaultFolder(); }

QString Registration::serviceFilePath() const { return activationFile().filePath(); }

DBusActivationFile Registration::activationFile() const
{
    return DBusActivationFile(AgentBus::serviceName(), m_servicesFolder);
}

QString Registration::autostartFilePath() const { return AutostartEntry(m_programPath, m_autostartFolder).filePath(); }

bool Registration::registerServer()
{
    m_error.clear();
    // The path must be absolute and hold no control characters, since it is written into the
    // activation file and the autostart entry. For example, a path containing a newline or a tab
    // is refused before any file is written.
    const bool usable = QDir::isAbsolutePath(m_programPath)
        && std::none_of(m_programPath.cbegin(), m_programPath.cend(), [](QChar c) { return c < u' '; });
    if (!usable)
        return fail(QStringLiteral("the program path cannot be registered: %1").arg(m_programPath));
    if (!activationFile().write(m_programPath))
        return fail(QStringLiteral("cannot write %1").arg(serviceFilePath()));
    if (!AutostartEntry(m_programPath, m_autostartFolder).setOn(true))
        return fail(QStringLiteral("cannot write %1").arg(autostartFilePath()));
    // The browsers found in the user's home learn where the web grabbing host is (beside the agent).
    QString manifestError;
    if (!HostManifests::install(QDir::homePath(),
            QFileInfo(m_programPath).absolutePath() + QStringLiteral("/webstrip-host"), &manifestError))
        return fail(manifestError);
    return true;
}

bool Registration::unregisterServer()
{
    m_error.clear();
    if (!activationFile().remove())
        return fail(QStringLiteral("cannot remove %1").arg(serviceFilePath()));
    if (!AutostartEntry(m_programPath, m_autostartFolder).remove())
        return fail(QStringLiteral("cannot remove %1").arg(autostartFilePath()));
    if (!HostManifests::uninstall(QDir::homePath()))
        return fail(QStringLiteral("cannot remove the web browsers' host manifests"));
    return true;
}

bool Registration::fail(const QString& message)
{
    m_error = message;
    return false;
}
