/*
 * Wraps a grab job in a WM_APP_GRABJOB message, with both parameters zero, and queues it to a
 * target.
 */
#include "grabjobmessage.h"

#include <QCoreApplication>

GrabJobMessage::GrabJobMessage(std::unique_ptr<GrabJob> job)
    : AgentMessage(WM_APP_GRABJOB, 0, 0)
    , m_job(std::move(job))
{
}

void GrabJobMessage::post(QObject* target, std::unique_ptr<GrabJob> job)
{
    QCoreApplication::postEvent(target, new GrabJobMessage(std::move(job)));
}
