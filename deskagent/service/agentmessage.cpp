/*
 * Builds agent messages and queues them to a target object, using the message identifier as the
 * event type.
 */
#include "agentmessage.h"

#include <QCoreApplication>

// The identifier becomes the QEvent type directly, which is why id() can cast type() back to an
// Id.
AgentMessage::AgentMessage(Id id, qintptr wParam, qintptr lParam)
    : QEvent(QEvent::Type(id))
    , m_wParam(wParam)
    , m_lParam(lParam)
{
}

void AgentMessage::post(QObject* target, Id id, qintptr wParam, qintptr lParam)
{
    QCoreApplication::postEvent(target, new AgentMessage(id, wParam, lParam));
}
