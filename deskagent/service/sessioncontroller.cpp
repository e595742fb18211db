#include "service/sessioncontroller.h"

#include "facilities/connectivity.h"
#include "service/agentstrings.h"
#include "service/credentials.h"
#include "service/sessionclock.h"
#include "service/sessionstate.h"

#include <utility>

namespace {

const QLatin1String signInCancelled("The sign-in to Vistrel was cancelled, so the grab was dropped.");
const QLatin1String notConnected("This computer is not connected to the Internet, so nobody could sign in to Vistrel "
                                 "and the grab was dropped.");
const QLatin1String agentEnding("The Vistrel agent is ending, so the grab was dropped.");
const QLatin1String noSignInWindow("The Vistrel agent runs without a display, so it cannot show the sign-in window.");
const QLatin1String nobodySignedIn("Nobody is signed in to Vistrel, so the grab was dropped. Sign in, then try again.");

// The session hands out the notice address with the token appended; without an address of its own
// there is nothing to open.
bool hasNoticeAddress(const QString& messageAddress) { return !messageAddress.startsWith(QLatin1String("&token=")); }

} // namespace

SessionController::SessionController(SessionState& session, Credentials& credentials,
    std::shared_ptr<const Connectivity> connectivity, std::shared_ptr<const UserIdleTime> idleTime,
    HeartbeatTiming timing, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_credentials(credentials)
    , m_connectivity(std::move(connectivity))
    , m_idleTime(std::move(idleTime))
    , m_timing(timing)
{
    m_heartbeat.setSingleShot(true);
    connect(&m_heartbeat, &QTimer::timeout, this, &SessionController::heartbeat);
    connect(&m_session, &SessionState::uploadJobsChanged, this, &SessionController::onUploadJobsChanged);
}

SessionController::~SessionController()
{
    m_worker.reset();
    settleSignInWaiters(agentEnding);
}

void SessionController::loadCredentials()
{
    if (m_credentialsLoaded)
        return;
    m_credentialsLoaded = true;
    m_credentials.load();
}

void SessionController::start()
{
    loadCredentials();
    m_heartbeat.start(m_timing.firstMs);
}

void SessionController::whenSignedIn(Done done)
{
    if (m_session.isSignedIn()) {
        done({});
        return;
    }
    m_signInWaiters.append(std::move(done));
    requestSignIn(false);
    settleSignInWaitersUnlessPending(m_headless ? QString(noSignInWindow) : QString(nobodySignedIn));
}

void SessionController::settleSignInWaiters(const QString& reason)
{
    const QList<Done> waiters = std::exchange(m_signInWaiters, {});
    const QString error = m_session.isSignedIn() ? QString() : reason;
    for (const Done& done : waiters)
        done(error);
}

void SessionController::settleSignInWaitersUnlessPending(const QString& reason)
{
    if (!m_signingIn && !m_signInDialogOpen)
        settleSignInWaiters(reason);
}

void SessionController::signInDialogAccepted()
{
    m_signInDialogOpen = false;
    startSignIn();
}

void SessionController::signInDialogCancelled()
{
    m_signInDialogOpen = false;
    m_credentials.disarmAutoLogin();
    settleSignInWaiters(signInCancelled); // the grabs that waited for it are dropped
}

QString SessionController::takeNoticeAddress()
{
    const QString address = m_session.messageAddress();
    if (!hasNoticeAddress(address))
        return {};
    m_session.resetMessage();
    Q_EMIT newData();
    return address;
}

void SessionController::signOut(bool armAutoSignIn)
{
    // The worker goes first, so a turn still under way cannot sign in again behind our back, and
    // what it reported is dropped: it speaks of a session that no longer exists.
    if (m_worker) {
        m_worker.reset();
        ++m_workerGeneration;
        m_signingIn = false;
    }
    m_session.signOutClear();
    if (armAutoSignIn)
        m_credentials.setAutoLogin(m_credentials.autoLogin()); // armed again as stored
    else
        m_credentials.disarmAutoLogin();
    Q_EMIT stateChanged();
    Q_EMIT newData();
}

void SessionController::signInRequest(bool allowAutoSignIn)
{
    if (allowAutoSignIn)
        m_credentials.setAutoLogin(m_credentials.autoLogin());
    if (m_session.isSignedIn())
        return;
    if (m_credentials.autoLogin() && m_credentials.autoLoginArmed()) {
        startSignIn();
        return;
    }
    openSignInDialog();
}

bool SessionController::needsSignInDialog(bool allowAutoSignIn) const
{
    if (m_signingIn || m_session.isSignedIn())
        return false;
    return !m_credentials.autoLogin() || !(allowAutoSignIn || m_credentials.autoLoginArmed());
}

void SessionController::startSignIn()
{
    if (m_signingIn || m_worker)
        return;
    m_signingIn = true;
    Q_EMIT stateChanged();
    const quint64 generation = ++m_workerGeneration;
    // The worker reports on its own thread; the report is handled here, on the main thread.
    const auto report = [this, generation](int reportFlag) {
        QMetaObject::invokeMethod(
            this, [this, generation, reportFlag] { onSessionUpdate(generation, reportFlag); }, Qt::QueuedConnection);
    };
    m_worker = std::make_unique<SessionWorker>(
        m_session, report, SessionWorker::agentClients(m_session), SessionTiming(), SessionClock::system(m_idleTime));
    const Credentials::SignIn signIn = m_credentials.credentials();
    m_worker->start(signIn.email, signIn.password, m_reportFlag);
    Q_EMIT newData();
}

void SessionController::openSignInDialog(const QString& errorText)
{
    if (m_headless)
        return; // nobody could answer it; the bus calls that would need it fail instead
    Q_EMIT signInDialogWanted(errorText);
}

void SessionController::requestSignIn(bool allowAutoSignIn)
{
    if (m_signingIn)
        return;
    if (m_session.isSignedIn() && allowAutoSignIn)
        return;
    signInRequest(allowAutoSignIn);
}

void SessionController::requestSignOut()
{
    if (m_signingIn)
        return;
    if (m_session.isSignedIn())
        signOut(false);
}

void SessionController::requestExit()
{
    if (m_exitQuestionOpen) {
        Q_EMIT exitQuestionWanted(); // brought forward
        return;
    }
    // Jobs that ended since the last heartbeat are not "still uploading".
    m_session.reapUploadJobs();
    if (m_session.uploadJobCount() == 0) {
        exitNow();
        return;
    }
    // Without windows nobody answers: the agent ends once the last upload has ended.
    m_exitQuestionOpen = true;
    Q_EMIT exitQuestionWanted();
}

void SessionController::answerExitQuestion(bool exit)
{
    if (!m_exitQuestionOpen)
        return;
    m_exitQuestionOpen = false;
    Q_EMIT exitQuestionSettled();
    if (exit)
        exitNow();
}

void SessionController::onUploadJobsChanged(int count)
{
    if (!m_exitQuestionOpen || count > 0)
        return;
    // Nothing is uploading any more: the question is moot and the user asked to exit.
    m_exitQuestionOpen = false;
    Q_EMIT exitQuestionSettled();
    exitNow();
}

void SessionController::exitNow() { Q_EMIT quitRequested(); }

void SessionController::heartbeat()
{
    m_heartbeat.stop();
    if (m_connectivity && !m_connectivity->isOnline()) {
        signOut(true);
        settleSignInWaitersUnlessPending(notConnected);
    } else if (!m_signingIn) {
        m_reportFlag = 0;
        applyAutoSignInRule();
        m_reportFlag = 1;
    }
    m_session.reapUploadJobs();
    Q_EMIT beat();
    if (++m_ticks > sweepTicks) {
        m_ticks = 0;
        if (m_sweep && m_session.uploadJobCount() == 0)
            m_sweep();
    }
    m_heartbeat.start(m_timing.periodMs);
}

void SessionController::applyAutoSignInRule()
{
    if (!m_session.isSignedIn() && m_credentials.autoLogin() && m_credentials.autoLoginArmed())
        startSignIn();
}

void SessionController::onSessionUpdate(quint64 generation, int reportFlag)
{
    if (generation != m_workerGeneration)
        return; // a report of a worker that was stopped
    m_signingIn = false;
    const QString error = m_session.errorMessage();
    Q_EMIT sessionUpdated(reportFlag == 1 && !error.isEmpty());
    if (m_session.isSignedIn()) {
        settleSignInWaiters({});
        Q_EMIT stateChanged();
        Q_EMIT newData();
        if (m_session.hasNewMessage())
            Q_EMIT noticeArrived(m_session.messageText());
        return;
    }
    const SessionState::ErrorKind kind = m_session.errorKind();
    // A service that was never reached says nothing against the account: automatic sign-in stays on,
    // as after a lost connection, and tries again on a later heartbeat.
    signOut(kind == SessionState::ConnectionError);
    const QString wrongPassword = AgentStrings::text(AgentStrings::WrongEmailOrPassword);
    if (kind == SessionState::AccessDenied)
        openSignInDialog(wrongPassword);
    // A grab that waited for this sign-in waits on while the dialog asks again; otherwise it hears why
    // nobody is signed in.
    settleSignInWaitersUnlessPending(kind == SessionState::AccessDenied ? wrongPassword
            : error.isEmpty()                                           ? QString(nobodySignedIn)
                                                                        : error);
}
