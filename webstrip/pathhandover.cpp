/*
 * Passes one file path to the agent over D-Bus as a grab, named after the file.
 */
#include "pathhandover.h"

#include "dbus/agentconnection.h"

bool PathHandOver::handOver(const QString& path, const QDBusConnection& bus)
{
    AgentConnection agent(bus);
    if (!agent.create())
        return false;
    return agent.grabFile(path, QString(), documentName(path));
}

QString PathHandOver::documentName(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // E.g. "/tmp/a.b.pdf" gives "a.b"; with no slash, -1 + 1 keeps the whole path.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}
