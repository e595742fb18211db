/*
 * Forwards each grab call unchanged to the borrowed AgentConnection and shows notices as a message
 * box or, without a GUI application, on standard error.
 */
#include "agentgrabtarget.h"

#include "dbus/agentconnection.h"
#include "shellverbstrings.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

AgentGrabTarget::AgentGrabTarget(AgentConnection& agent)
    : m_agent(agent)
{
}

bool AgentGrabTarget::grabStart(qint32& grabId) { return m_agent.grabStart(grabId); }

bool AgentGrabTarget::grabUrl(qint32 grabId, const QString& path, const QString& name)
{
    // The two further text arguments go out empty and the flag goes out false.
    return m_agent.grabUrl(grabId, path, name, QString(), QString(), false);
}

bool AgentGrabTarget::grabEnd(qint32 grabId) { return m_agent.grabEnd(grabId); }

bool AgentGrabTarget::grabCancel(qint32 grabId) { return m_agent.grabCancel(grabId); }

void AgentGrabTarget::inform(const QString& text)
{
    // A QApplication exists only when main found a display. Under a QCoreApplication no message
    // box can be shown.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::information(nullptr, ShellverbStrings::caption(), text);
    else
        QTextStream(stderr) << ShellverbStrings::caption() << ": " << text << '\n';
}
