/*
 * Installs and removes the agent's two start-up hooks: a session bus service file naming the
 * program, so the bus can start it on demand, and an autostart entry for log-in. Both methods
 * clear the error first, stop at the first failing step and leave its text, through fail, for the
 * caller; steps already done stay done.
 */
#include "registration.h"

#include "agentbus.h"
#include "autostartentry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

Registration::Registration(const QString& programPath, const QString& servicesFolder, const QString& autostartFolder)
    : m_programPath(programPath)
    , m_servicesFolder(servicesFolder)
    , m_autostartFolder(autostartFolder.isEmpty() ? AutostartEntry::defaultFolder() : autostartFolder)
{
}

QString Registration::defaultServicesFolder()
{
    // The per-user folder under the XDG data directory where the session bus looks for service
    // files.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dbus-1/services");
}

QString Registration::serviceFilePath() const
{
    return m_servicesFolder + QLatin1Char('/') + AgentBus::serviceName() + QStringLiteral(".service");
}

QString Registration::autostartFilePath() const { return AutostartEntry(m_programPath, m_autostartFolder).filePath(); }

bool Registration::registerServer()
{
    m_error.clear();
    // A control character such as a newline would split the Exec line of the service file, so such
    // paths are refused along with relative ones.
    const bool usable = QDir::isAbsolutePath(m_programPath)
        && std::none_of(m_programPath.cbegin(), m_programPath.cend(), [](QChar c) { return c < u' '; });
    if (!usable)
        return fail(QStringLiteral("the program path cannot be registered: %1").arg(m_programPath));
    if (!QDir().mkpath(m_servicesFolder))
        return fail(QStringLiteral("cannot create %1").arg(m_servicesFolder));
    // QSaveFile writes to a temporary file and replaces the service file only on commit, so a
    // failed write leaves any earlier file whole.
    QSaveFile file(serviceFilePath());
    const QByteArray text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
                                .arg(AgentBus::serviceName(), serviceExecValue(m_programPath))
                                .toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(serviceFilePath(), file.errorString()));
    // A failure here leaves the service file already written.
    if (!AutostartEntry(m_programPath, m_autostartFolder).setOn(true))
        return fail(QStringLiteral("cannot write %1").arg(autostartFilePath()));
    return true;
}

bool Registration::unregisterServer()
{
    m_error.clear();
    // A service file that is already gone counts as removed.
    if (QFile::exists(serviceFilePath()) && !QFile::remove(serviceFilePath()))
        return fail(QStringLiteral("cannot remove %1").arg(serviceFilePath()));
    if (!AutostartEntry(m_programPath, m_autostartFolder).remove())
        return fail(QStringLiteral("cannot remove %1").arg(autostartFilePath()));
    return true;
}

QString Registration::serviceExecValue(const QString& programPath)
{
    // Single quotes keep every character as it is; a quote inside closes, escapes and reopens.
    QString quoted = programPath;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    // For example, /opt/it's/agent becomes '/opt/it'\''s/agent'.
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool Registration::fail(const QString& message)
{
    m_error = message;
    return false;
}
