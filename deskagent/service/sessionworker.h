#pragma once

#include "core/workerthread.h"
#include "service/serviceclient.h"
#include "service/sessionclock.h"

#include <QString>
#include <functional>

class SessionState;

// Signs in on a thread of its own, then keeps the session fresh with a new sign-in every refresh
// interval while the user is active. Reports the end of each turn through its report, on its own
// thread. A stopped worker is never started again.
class SessionWorker {
public:
    using ClientFactory = std::function<ServiceClient()>;
    // A turn has ended and its outcome is in the session; `reportFlag` is the start's flag for the
    // first turn and 0 for the later ones. Called on the worker's thread.
    using Report = std::function<void(int reportFlag)>;

    SessionWorker(SessionState& session, Report report, ClientFactory makeClient,
        SessionTiming timing = SessionTiming(), std::shared_ptr<SessionClock> clock = SessionClock::system());
    ~SessionWorker();
    SessionWorker(const SessionWorker&) = delete;
    SessionWorker& operator=(const SessionWorker&) = delete;

    // A client of the agent's current connection settings that sends the session's token.
    static ClientFactory agentClients(SessionState& session);

    bool start(const QString& email, const QString& password, int reportFlag);
    void stop();
    bool isRunning() const { return m_thread.isRunning(); }
    void runTurn();

private:
    void run();
    bool turnIsDue() const;

    SessionState& m_session;
    Report m_report;
    ClientFactory m_makeClient;
    SessionTiming m_timing;
    std::shared_ptr<SessionClock> m_clock;
    QString m_email;
    QString m_password;
    int m_reportFlag = 0;
    quint32 m_lastTurnEnd = 0;
    WorkerThread m_thread; // last: it stops before the members its body uses go
};
