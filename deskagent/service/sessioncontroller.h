#pragma once

// The agent's session without its windows: the heartbeat, the sign-in and sign-out, the automatic
// sign-in rule, the session worker's reports, the grabs' sign-in gate and the exit once nothing
// uploads. It decides everything it can alone and announces the rest by signals: the windows (where
// there is a display) show the session, open the sign-in dialog and ask the exit question, and tell
// the controller the answers. Without windows (setHeadless) nobody is asked. Main thread; owns its
// session worker, not the session or the credentials.
#include "service/sessionworker.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class Connectivity;
class Credentials;
class SessionState;
class UserIdleTime;

// When the heartbeat beats: once soon after start, then steadily.
struct HeartbeatTiming {
    int firstMs = 1000;
    int periodMs = 10000;
};

class SessionController : public QObject {
    Q_OBJECT

public:
    // The end of a wait for the sign-in: "" when a user is signed in, else why not.
    using Done = std::function<void(const QString& error)>;

    // Every 61st heartbeat sweeps the cache.
    static constexpr int sweepTicks = 60;

    SessionController(SessionState& session, Credentials& credentials, std::shared_ptr<const Connectivity> connectivity,
        std::shared_ptr<const UserIdleTime> idleTime = {}, HeartbeatTiming timing = HeartbeatTiming(),
        QObject* parent = nullptr);
    ~SessionController() override;

    SessionState& session() const { return m_session; }
    Credentials& credentials() const { return m_credentials; }

    // Reads the stored credentials, once. The keyring read spins an event loop of its own: the agent
    // loads them before it claims its bus name, so that no sign-in asked for meanwhile goes out
    // without the password.
    void loadCredentials();
    // Loads the credentials unless that was done, and starts the heartbeat.
    void start();
    // Runs on the heartbeats that sweep the cache, unless an upload runs.
    void setCacheSweep(std::function<void()> sweep) { m_sweep = std::move(sweep); }

    // Without a display nobody can answer a window: the sign-in dialog is never asked for.
    void setHeadless(bool headless) { m_headless = headless; }
    bool isHeadless() const { return m_headless; }
    // Whether a sign-in request (see signInRequest) would have to open the sign-in dialog.
    bool needsSignInDialog(bool allowAutoSignIn) const;
    bool isSigningIn() const { return m_signingIn; }

    // Calls `done` once a user is signed in (at once when one is), or with the reason when the
    // sign-in ends without one. Asks for the sign-in as a signed-out grab does: the automatic sign-in
    // when it is armed, else the sign-in dialog; a sign-in under way is waited for. While the dialog
    // is open `done` waits; its Cancel ends the wait. The grabs' sign-in gate.
    void whenSignedIn(Done done);
    qsizetype signInWaiterCount() const { return m_signInWaiters.size(); }

    // What the window tells of its sign-in dialog: open or not, and how it ended.
    void setSignInDialogOpen(bool open) { m_signInDialogOpen = open; }
    void signInDialogAccepted();
    void signInDialogCancelled();

    // The notice the user opened: the address to show (with the token), or "" when there is none.
    // The notice is marked read.
    QString takeNoticeAddress();

public Q_SLOTS:
    // Ends the session; `armAutoSignIn` decides whether the agent may sign in again by itself.
    void signOut(bool armAutoSignIn);
    // Signs in: automatically when that is stored and armed (or allowed here), else asks for the
    // dialog.
    void signInRequest(bool allowAutoSignIn);
    void startSignIn();
    // A request of an automation client: sign in (allowing the automatic sign-in or not), unless one
    // runs or, for an automatic one, a user is signed in already.
    void requestSignIn(bool allowAutoSignIn);
    // A request of an automation client: sign out, with no automatic sign-in after it.
    void requestSignOut();
    // Ends the agent once nothing uploads: at once when idle; otherwise asks the question (see
    // exitQuestionWanted), and ends as soon as the last upload ends while it is open.
    void requestExit();
    // The answer to the exit question.
    void answerExitQuestion(bool exit);

Q_SIGNALS:
    // The session changed: signed in or out, a sign-in started, a notice was opened. For the bus.
    void newData();
    // What the views show changed: signed in or out, a sign-in started or ended.
    void stateChanged();
    // A heartbeat has run (the upload progress may have moved).
    void beat();
    // A sign-in turn ended; `showError`: the first turn of a sign-in asked for by the user failed.
    void sessionUpdated(bool showError);
    // The service has a new notice for the user.
    void noticeArrived(const QString& text);
    // The sign-in dialog is needed (raised when open), with the error line it shows.
    void signInDialogWanted(const QString& errorText);
    // Uploads run: the user is asked whether to exit (answerExitQuestion), until exitQuestionSettled.
    void exitQuestionWanted();
    // The question is moot: answered, or the last upload ended while it was open.
    void exitQuestionSettled();
    // The agent is ending.
    void quitRequested();

private:
    void heartbeat();
    void applyAutoSignInRule();
    void onSessionUpdate(quint64 generation, int reportFlag);
    void openSignInDialog(const QString& errorText = QString());
    void exitNow();
    void onUploadJobsChanged(int count);
    // Ends every wait for the sign-in: "" when signed in, else `reason`.
    void settleSignInWaiters(const QString& reason);
    // Ends the waits unless a sign-in runs or the dialog is open, which will end them.
    void settleSignInWaitersUnlessPending(const QString& reason);

    SessionState& m_session;
    Credentials& m_credentials;
    std::shared_ptr<const Connectivity> m_connectivity;
    std::shared_ptr<const UserIdleTime> m_idleTime;
    HeartbeatTiming m_timing;
    std::function<void()> m_sweep;
    std::unique_ptr<SessionWorker> m_worker;
    // Counts the workers: a report of a worker that was stopped speaks of a session that is gone.
    quint64 m_workerGeneration = 0;
    bool m_signingIn = false;
    bool m_credentialsLoaded = false;
    bool m_headless = false;
    bool m_signInDialogOpen = false;
    bool m_exitQuestionOpen = false;
    int m_reportFlag = 1;
    int m_ticks = 0;
    QTimer m_heartbeat;
    QList<Done> m_signInWaiters;
};
