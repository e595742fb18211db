/*
 * Keeps the selection given by initialize. When invoked at the upload position, it opens the agent
 * connection and hands the selection to a FileCollector, keeping the outcome.
 */
#include "grabcm.h"

#include "agentgrabtarget.h"
#include "dbus/agentconnection.h"

// Defined here, where AgentConnection is a complete type, as the unique_ptr members require.
GrabCM::GrabCM() = default;

GrabCM::~GrabCM() = default;

void GrabCM::initialize(const QStringList& paths, const QList<FileCollector::LeftOut>& unnamed)
{
    m_selection = paths;
    m_unnamed = unnamed;
}

GrabCM::Result GrabCM::invokeByPosition(int position)
{
    if (position != ShellverbIds::uploadCommandPosition)
        return Fail;
    runUpload();
    return Ok;
}

void GrabCM::runUpload()
{
    // Reset first, so every early return below reports NotStarted.
    m_lastOutcome = FileCollector::Outcome::NotStarted;
    if (m_selection.isEmpty() && m_unnamed.isEmpty())
        return;
    // Created once and reused. The target holds a reference to *m_agent, so both must go together.
    // create() is still called on every run.
    if (!m_agent) {
        m_agent = std::make_unique<AgentConnection>();
        m_target = std::make_unique<AgentGrabTarget>(*m_agent);
    }
    if (!m_agent->create())
        return;
    m_lastOutcome = FileCollector(*m_target).collect(m_selection, m_unnamed);
}
