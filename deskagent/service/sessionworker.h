#pragma once

#include "serviceclient.h"
#include "sessionclock.h"
#include "workerthread.h"

#include <QString>
#include <functional>

class QObject;
class SessionState;

// Signs in on a thread of its own, then keeps the session fresh with a new sign-in every refresh
// interval while the user is active. Reports each turn to the main window as WM_APP_SESSIONUPDATE.
// A stopped worker is never started again.
class SessionWorker {
public:
    using ClientFactory = std::function<ServiceClient()>;

    SessionWorker(SessionState& session, QObject* reportTarget, ClientFactory makeClient,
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
    QObject* m_reportTarget;
    ClientFactory m_makeClient;
    SessionTiming m_timing;
    std::shared_ptr<SessionClock> m_clock;
    QString m_email;
    QString m_password;
    int m_reportFlag = 0;
    quint32 m_lastTurnEnd = 0;
    WorkerThread m_thread; // last: it stops before the members its body uses go
};
