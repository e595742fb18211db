/*
 * Drives the session's sign-in loop on a worker thread: run() signs in at once, then wakes every
 * wakeUpMs and signs in again whenever turnIsDue() allows. Each turn builds a fresh client, logs
 * in with the session's stored change times, lets SessionState::applyRefresh take the outcome,
 * then reports.
 */
#include "service/sessionworker.h"

#include "core/agentsettings.h"
#include "service/sessionstate.h"

SessionWorker::SessionWorker(SessionState& session, Report report, ClientFactory makeClient, SessionTiming timing,
    std::shared_ptr<SessionClock> clock)
    : m_session(session)
    , m_report(std::move(report))
    , m_makeClient(std::move(makeClient))
    , m_timing(timing)
    , m_clock(std::move(clock))
{
}

SessionWorker::~SessionWorker() { stop(); }

SessionWorker::ClientFactory SessionWorker::agentClients(SessionState& session)
{
    // The factory and each client's token source hold the session by reference, so it must outlive
    // them; the settings are read anew for every client.
    return [&session] {
        return ServiceClient(
            ConnectionSettings::fromAgentSettings(AgentSettings::instance()), [&session] { return session.token(); });
    };
}

bool SessionWorker::start(const QString& email, const QString& password, int reportFlag)
{
    if (m_thread.isStarted())
        return false;
    m_email = email;
    m_password = password;
    m_reportFlag = reportFlag;
    return m_thread.start([this] { run(); });
}

void SessionWorker::stop()
{
    m_thread.stop(); // a turn in progress is finished first
}

void SessionWorker::run()
{
    runTurn();
    m_lastTurnEnd = m_clock->tickCount();
    m_reportFlag = 0;
    // A true from waitForStop ends the loop; a timeout leads on to the due check.
    while (!m_thread.waitForStop(int(m_timing.wakeUpMs))) {
        if (!turnIsDue())
            continue;
        runTurn();
        m_lastTurnEnd = m_clock->tickCount();
        m_reportFlag = 0;
    }
}

bool SessionWorker::turnIsDue() const
{
    // Unsigned differences on the 32-bit tick survive its wrap-around.
    const quint32 now = m_clock->tickCount();
    const auto lastInput = m_clock->lastInputTick();
    // A missing input tick counts as active. Example: now 5 and a last input of 0xFFFFFFF0 give a
    // gap of 21.
    const bool userActive = !lastInput || quint32(now - *lastInput) <= m_timing.idleLimitMs;
    return userActive && quint32(now - m_lastTurnEnd) >= m_timing.refreshIntervalMs;
}

void SessionWorker::runTurn()
{
    ServiceClient client = m_makeClient();
    client.login(m_email, m_password, m_session.foldersChangeTime(), m_session.lastMessagesTime());
    m_session.applyRefresh(client);
    if (m_report)
        m_report(m_reportFlag);
}
