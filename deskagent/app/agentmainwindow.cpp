/*
 * Runs the agent's main window, usually hidden, which owns the tray icon, a lazily made welcome
 * page and toast, and the SessionWorker that signs in. A single-shot heartbeat rechecks
 * connectivity, applies the automatic sign-in rule, updates the tray, reaps upload jobs and now
 * and then sweeps the cache. Commands from the tray and the page all go through runCommand, which
 * hands the numbers it does not know to runGrabCommand. Grabs that need a signed-in session wait
 * in m_signInWaiters until a sign-in ends, is cancelled or cannot happen, and the worker's reports
 * come back as posted events handled in event().
 */
#include "agentmainwindow.h"

#include "agentids.h"
#include "agentmessage.h"
#include "agentsettings.h"
#include "agentstrings.h"
#include "autostartentry.h"
#include "browserlauncher.h"
#include "cachesweep.h"
#include "credentials.h"
#include "grabjobmessage.h"
#include "newversiondialog.h"
#include "noticetoast.h"
#include "progresswindow.h"
#include "sessionstate.h"
#include "sessionworker.h"
#include "signindialog.h"
#include "toolbaroffer.h"
#include "trayicon.h"
#include "welcomepage.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

namespace {

namespace Menu = AgentIds::Menu;
namespace Welcome = AgentIds::Welcome;

// How often the open exit question looks whether the uploads have ended.
constexpr int exitWatchMs = 200;

// The close box and Escape hide the window, as the dialogs' Cancel button would close them.
constexpr int hideCommand = AgentIds::CancelButton;

// The reasons handed to waiting grabs when they are dropped; each place that settles the waiters
// picks the one that fits.
const QLatin1String signInCancelled("The sign-in to Vistrel was cancelled, so the grab was dropped.");
const QLatin1String notConnected("This computer is not connected to the Internet, so nobody could sign in to Vistrel "
                                 "and the grab was dropped.");
const QLatin1String agentEnding("The Vistrel agent is ending, so the grab was dropped.");
const QLatin1String noSignInWindow("The Vistrel agent runs without a display, so it cannot show the sign-in window.");
const QLatin1String nobodySignedIn("Nobody is signed in to Vistrel, so the grab was dropped. Sign in, then try again.");

const QLatin1String exitCaption("Confirm Exit");
const QLatin1String exitQuestionText("Some files are still uploading. Are you sure you want to exit?");

// The session hands out the notice address with the token appended; without an address of its own
// there is nothing to open.
bool hasNoticeAddress(const QString& messageAddress) { return !messageAddress.startsWith(QLatin1String("&token=")); }

} // namespace

// m_openPage starts as the browser launcher; openPage does nothing when it is empty.
AgentMainWindow::AgentMainWindow(
    SessionState& session, Credentials& credentials, HeartbeatTiming timing, AgentDesktop desktop, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_credentials(credentials)
    , m_timing(timing)
    , m_desktop(std::move(desktop))
    , m_openPage(&BrowserLauncher::open)
    , m_tray(std::make_unique<TrayIcon>())
    , m_grabs(session, this)
    , m_grabCommands(
          m_grabs, [&session] { return session.foldersXml(); }, this)
{
    setWindowTitle(AgentStrings::text(AgentStrings::ProductName));
    setWindowIcon(TrayIcon::icon(TrayIcon::SignedIn));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Single-shot and restarted at the end of each beat, so a long beat never overlaps the next;
    // initialise starts the first one after firstMs.
    m_heartbeat.setSingleShot(true);
    connect(&m_heartbeat, &QTimer::timeout, this, &AgentMainWindow::heartbeat);
    // A single tray click waits out the double-click interval before opening the window, so a
    // double click can stop it and open the web page instead.
    m_clickDelay.setSingleShot(true);
    connect(&m_clickDelay, &QTimer::timeout, this, [this] {
        showAndRaise();
        bringUploadsBack();
    });
    // Runs only while the exit question is open; see requestExit.
    m_exitWatch.setInterval(exitWatchMs);
    connect(&m_exitWatch, &QTimer::timeout, this, &AgentMainWindow::exitWhenUploadsEnd);

    // Grabs asked for from this window wait on the same sign-in as those that come over the bus.
    m_grabs.setSignInGate([this](GrabRequests::Done done) { whenSignedIn(std::move(done)); });
    connect(m_tray.get(), &TrayIcon::activated, this, &AgentMainWindow::onTrayActivated);
    connect(m_tray.get(), &TrayIcon::menuAboutToShow, this, &AgentMainWindow::rebuildTrayMenu);
    connect(m_tray.get(), &TrayIcon::command, this, &AgentMainWindow::runCommand);
}

// Grabs still waiting when the window is destroyed are answered with the ending reason, so no
// caller is left without an answer.
AgentMainWindow::~AgentMainWindow() { settleSignInWaiters(agentEnding); }

// Signed in: done is answered at once with no error. Otherwise done joins the waiters, a sign-in
// is asked for without automatic sign-in, and all waiters are settled straight away unless that
// started a sign-in or opened the dialog, as on a headless agent, where the dialog never opens.
void AgentMainWindow::whenSignedIn(GrabRequests::Done done)
{
    if (m_session.isSignedIn()) {
        done({});
        return;
    }
    m_signInWaiters.append(std::move(done));
    onSignInRequest(0, 1);
    settleSignInWaitersUnlessPending(m_headless ? QString(noSignInWindow) : QString(nobodySignedIn));
}

void AgentMainWindow::settleSignInWaiters(const QString& reason)
{
    // The list is taken out before any done runs, so a waiter queued from inside a done goes into
    // a fresh list and is not answered by this pass.
    const QList<GrabRequests::Done> waiters = std::exchange(m_signInWaiters, {});
    // An empty error means success: the reason reaches the waiters only while the session is still
    // signed out.
    const QString error = m_session.isSignedIn() ? QString() : reason;
    for (const GrabRequests::Done& done : waiters)
        done(error);
}

void AgentMainWindow::settleSignInWaitersUnlessPending(const QString& reason)
{
    // A sign-in under way or an open dialog will settle the waiters itself when it ends.
    if (!m_signingIn && !m_signInDialog)
        settleSignInWaiters(reason);
}

SignInDialog* AgentMainWindow::signInDialog() const { return m_signInDialog; }

void AgentMainWindow::openToolbarGuide()
{
    // Without an offer, or when no guide could be written, the general help page opens instead.
    const QString guide = m_toolbarOffer ? ToolbarOffer::writeGuide(*m_toolbarOffer,
                              ToolbarOffer::extensionFolder(AgentSettings::instance().installFolder()),
                              AgentSettings::instance().cacheFolder())
                                         : QString();
    if (guide.isEmpty())
        openHelpPage(QStringLiteral("page1.jsp"));
    else
        openPage(guide);
}

WelcomePage* AgentMainWindow::page()
{
    // Made on first need, either when the window shows or when an error must be kept for it; it is
    // added to the layout and its commands join the same runCommand as the tray's.
    if (!m_page) {
        m_page = new WelcomePage(m_session, this);
        layout()->addWidget(m_page);
        connect(m_page, &WelcomePage::command, this, &AgentMainWindow::runCommand);
        m_toolbarOffer = ToolbarOffer::offer(ToolbarOffer::defaultBrowserCommand());
        if (m_toolbarOffer)
            m_page->setToolbarOffered(true, ToolbarOffer::linkText(*m_toolbarOffer));
        // The page starts out knowing whether a sign-in is already under way.
        m_page->refresh(m_signingIn);
    }
    return m_page;
}

NoticeToast* AgentMainWindow::toast()
{
    if (!m_toast)
        m_toast = std::make_unique<NoticeToast>(this);
    return m_toast.get();
}

void AgentMainWindow::loadCredentials()
{
    // Credentials are loaded at most once, whatever calls this.
    if (m_credentialsLoaded)
        return;
    m_credentialsLoaded = true;
    m_credentials.load();
}

void AgentMainWindow::initialise(bool show)
{
    if (show)
        showAndRaise();
    else
        hide();
    m_tray->add();
    loadCredentials();
    rebuildTrayMenu();
    // The first beat comes after firstMs; every later one after periodMs.
    m_heartbeat.start(m_timing.firstMs);
}

void AgentMainWindow::runCommand(int id)
{
    switch (id) {
    case hideCommand:
        hide();
        break;
    case Menu::Exit:
    case Menu::ExitAlias:
        requestExit();
        break;
    case Menu::SignIn:
    case Menu::SignOut:
    case Welcome::SignIn:
        // The sign-in entries toggle: in a signed-in session they sign out with automatic sign-in
        // disarmed, otherwise they ask for a sign-in that may use automatic sign-in.
        if (m_session.isSignedIn())
            signOut(false);
        else
            signInRequest(true);
        break;
    case Menu::SignInAs:
        openSignInDialog();
        break;
    case Menu::MyVistrel:
    case Welcome::MyVistrelPicture:
        openMyVistrel();
        break;
    case Menu::Open:
        showAndRaise();
        bringUploadsBack();
        break;
    case Menu::GrabTheWeb:
    case Welcome::GrabTheWebPicture:
    case Welcome::WebMorselLink:
        openHelpPage(QStringLiteral("page2.jsp"));
        break;
    case Menu::DownloadNewVersion:
        openNewVersionDialog();
        break;
    case Menu::RunAtStart:
        toggleRunAtStart();
        break;
    case Welcome::JoinNow:
        openPage(AgentSettings::instance().newAccountUrl());
        break;
    case Welcome::FileLink:
        openHelpPage(QStringLiteral("page3.jsp"));
        break;
    case Welcome::ScreenCaptureLink:
        openHelpPage(QStringLiteral("page4.jsp"));
        break;
    case Welcome::VoiceLink:
        openHelpPage(QStringLiteral("pageVoice.jsp"));
        break;
    case Welcome::VideoLink:
        openHelpPage(QStringLiteral("pageVideo.jsp"));
        break;
    case Welcome::ToolbarLink:
        openToolbarGuide();
        break;
    case Welcome::UploaderLink:
        openHelpPage(QStringLiteral("page1.jsp"));
        break;
    case Welcome::SocialKinPicture:
        openPage(AgentSettings::instance().socialKinUrl(m_session.token()));
        break;
    default:
        // Numbers not handled here, grab commands among them, go to runGrabCommand, which ignores
        // any it does not know either.
        runGrabCommand(id);
        break;
    }
}

void AgentMainWindow::runGrabCommand(int id)
{
    // What went wrong shows in a box: the sign-in dialog has opened already for a signed-out grab.
    const GrabCommands::Done report = [this](const QString& error) {
        if (!error.isEmpty() && m_session.isSignedIn())
            m_grabCommands.showProblem(error);
    };
    switch (id) {
    case Menu::UploadFiles:
    case Welcome::UploadFilesPicture:
        m_grabCommands.pickFiles(FilePicker::Kind::Files, report);
        break;
    case Menu::UploadPhotos:
    case Welcome::UploadPhotosPicture:
        m_grabCommands.pickFiles(FilePicker::Kind::Photos, report);
        break;
    case Menu::ScreenCapture:
    case Welcome::ScreenCapturePicture:
        // The capture must not show the agent's own window.
        if (isVisible())
            showMinimized();
        // pickFiles and shootVideo are handed report, while these two calls return their error and
        // it goes through report at once.
        report(m_grabCommands.startScreenCapture({}));
        break;
    case Menu::RecordVoice:
    case Welcome::RecordVoicePicture:
        report(m_grabCommands.startTool(ToolLauncher::Tool::VoiceRecorder));
        break;
    case Menu::ShootAVideo:
    case Menu::ShootVideo:
    case Welcome::ShootVideoPicture:
        m_grabCommands.shootVideo(report);
        break;
    default:
        break;
    }
}

void AgentMainWindow::showAndRaise()
{
    showNormal();
    raise();
    activateWindow();
}

void AgentMainWindow::bringUploadsBack()
{
    // A minimised window cannot be found again on a desktop without a task bar.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<ProgressWindow*>(widget);
        // Hidden progress windows stay hidden; only visible ones are restored and brought forward.
        if (!progress || !progress->isVisible())
            continue;
        progress->showNormal();
        progress->raise();
        progress->activateWindow();
    }
}

void AgentMainWindow::childEvent(QChildEvent* event)
{
    // The windows it owns are watched for their showing (see eventFilter).
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QWidget::childEvent(event);
}

bool AgentMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A window owned by the hidden main window would be placed over where the main window would
    // be, the screen's corner: it comes up in the middle of the screen instead.
    if (event->type() == QEvent::Show && !isVisible()) {
        auto* window = qobject_cast<QWidget*>(watched);
        // Only top-level windows whose parent is this window are moved; child widgets and other
        // windows stay where they are.
        if (window && window->isWindow() && window->parentWidget() == this) {
            const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                // The whole frame, title bar included, is centred on the screen's available area.
                QRect frame = window->frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                window->move(frame.topLeft());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AgentMainWindow::requestExit()
{
    // A second exit request only brings the open question forward.
    if (m_exitQuestion) {
        m_exitQuestion->raise();
        return;
    }
    // Jobs that ended since the last heartbeat are not "still uploading".
    m_session.reapUploadJobs();
    if (m_session.uploadJobCount() == 0) {
        exitNow();
        return;
    }
    auto* question = new QMessageBox(
        QMessageBox::Question, exitCaption, exitQuestionText, QMessageBox::Yes | QMessageBox::No, this);
    // Application-modal, but shown rather than exec'd, so the heartbeat and the exit watch keep
    // running while it waits.
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::ApplicationModal);
    connect(question, &QMessageBox::finished, this, [this, question] {
        m_exitWatch.stop();
        if (question->standardButton(question->clickedButton()) == QMessageBox::Yes)
            exitNow();
    });
    m_exitQuestion = question;
    question->show();
    // From now on the watch looks every 200 ms and answers the question itself once the uploads
    // have ended.
    m_exitWatch.start();
}

void AgentMainWindow::exitWhenUploadsEnd()
{
    if (!m_exitQuestion) {
        m_exitWatch.stop();
        return;
    }
    m_session.reapUploadJobs();
    if (m_session.uploadJobCount() > 0)
        return;
    // Nothing is uploading any more: the question is moot and the user asked to exit.
    m_exitWatch.stop();
    // Disconnected first, so the finished handler cannot run exitNow a second time.
    m_exitQuestion->disconnect(this);
    m_exitQuestion->done(QMessageBox::Yes);
    exitNow();
}

void AgentMainWindow::exitNow()
{
    // The tray icon is taken down before quitRequested goes out.
    m_tray->remove();
    Q_EMIT quitRequested();
}

void AgentMainWindow::signOut(bool armAutoSignIn)
{
    // The worker goes first, so a turn still under way cannot sign in again behind our back, and
    // what it reported is dropped: it speaks of a session that no longer exists.
    if (m_worker) {
        m_worker.reset();
        // Session updates the old worker had already posted are removed from the queue, so they
        // are never handled.
        QCoreApplication::removePostedEvents(this, QEvent::Type(AgentMessage::WM_APP_SESSIONUPDATE));
        m_signingIn = false;
    }
    m_session.signOutClear();
    if (armAutoSignIn)
        m_credentials.setAutoLogin(m_credentials.autoLogin()); // armed again as stored
    else
        m_credentials.disarmAutoLogin();
    refreshViews();
    Q_EMIT newData();
}

void AgentMainWindow::signInRequest(bool allowAutoSignIn)
{
    // Allowing automatic sign-in arms it again as stored before the decision below.
    if (allowAutoSignIn)
        m_credentials.setAutoLogin(m_credentials.autoLogin());
    if (m_session.isSignedIn())
        return;
    // An automatic sign-in that is on and armed starts the worker; anything else opens the dialog.
    if (m_credentials.autoLogin() && m_credentials.autoLoginArmed()) {
        startSignIn();
        return;
    }
    openSignInDialog();
}

bool AgentMainWindow::needsSignInDialog(bool allowAutoSignIn) const
{
    if (m_signingIn || m_session.isSignedIn())
        return false;
    // Tells whether signInRequest would open the dialog: never while signing in or signed in;
    // otherwise when automatic sign-in is off, or on but neither allowed now nor armed.
    return !m_credentials.autoLogin() || !(allowAutoSignIn || m_credentials.autoLoginArmed());
}

void AgentMainWindow::startSignIn()
{
    // At most one worker and one sign-in at a time.
    if (m_signingIn || m_worker)
        return;
    m_signingIn = true;
    refreshViews();
    m_worker = std::make_unique<SessionWorker>(m_session, this, SessionWorker::agentClients(m_session), SessionTiming(),
        SessionClock::system(m_desktop.idleTime));
    const Credentials::SignIn signIn = m_credentials.credentials();
    // m_reportFlag is 0 while the heartbeat applies the automatic sign-in rule and 1 once that
    // rule has been applied.
    m_worker->start(signIn.email, signIn.password, m_reportFlag);
    Q_EMIT newData();
}

void AgentMainWindow::openSignInDialog(const QString& errorText)
{
    if (m_headless)
        return; // nobody could answer it; the bus calls that would need it fail instead
    if (m_signInDialog) {
        m_signInDialog->raise();
        m_signInDialog->activateWindow();
        return;
    }
    // Modal, but without a nested event loop: the heartbeat and the bus keep being served.
    auto* dialog = new SignInDialog(m_credentials, errorText, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Accepted starts the worker, so the waiters wait on. Any other result disarms automatic
    // sign-in and settles the waiters directly, not through the UnlessPending form, as the dialog
    // still exists while finished runs.
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted) {
            startSignIn();
        } else {
            m_credentials.disarmAutoLogin();
            settleSignInWaiters(signInCancelled); // the grabs that waited for it are dropped
        }
    });
    m_signInDialog = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void AgentMainWindow::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // With a new version on offer a click opens that offer; otherwise the delayed open starts,
        // unless it is already counting.
        if (!m_session.versionNotice().version.isEmpty())
            openNewVersionDialog();
        else if (!m_clickDelay.isActive())
            m_clickDelay.start(QApplication::doubleClickInterval());
        break;
    case QSystemTrayIcon::DoubleClick:
        m_clickDelay.stop();
        openMyVistrel();
        break;
    default:
        break;
    }
}

bool AgentMainWindow::event(QEvent* event)
{
    switch (int(event->type())) {
    case AgentMessage::WM_APP_SESSIONUPDATE:
        // wParam carries the report flag the update was made with.
        onSessionUpdate(int(static_cast<AgentMessage*>(event)->wParam()));
        return true;
    case AgentMessage::WM_APP_SIGNINREQUEST:
        onSignInRequest(static_cast<AgentMessage*>(event)->wParam(), static_cast<AgentMessage*>(event)->lParam());
        return true;
    case AgentMessage::WM_APP_MESSAGECLICK:
        onMessageClick();
        return true;
    case AgentMessage::WM_APP_GRABJOB:
        // A message of this number that carries no job has nothing to run.
        if (auto* message = dynamic_cast<GrabJobMessage*>(event)) {
            // takeJob hands the job over; it is freed here once the run returns.
            if (const std::unique_ptr<GrabJob> job = message->takeJob())
                m_grabCommands.runJob(*job);
        }
        return true;
    default:
        return QWidget::event(event);
    }
}

void AgentMainWindow::setVisible(bool visible)
{
    // Any showing of the window builds the welcome page first, whatever asked for it.
    if (visible)
        page();
    QWidget::setVisible(visible);
}

void AgentMainWindow::closeEvent(QCloseEvent* event)
{
    // Closing never closes the window; it hides it like Escape.
    event->ignore();
    runCommand(hideCommand);
}

void AgentMainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        runCommand(hideCommand);
        return;
    }
    QWidget::keyPressEvent(event);
}

void AgentMainWindow::heartbeat()
{
    m_heartbeat.stop();
    // Offline: signs out but keeps automatic sign-in as stored, for when the connection returns,
    // and drops waiting grabs unless a sign-in is pending.
    if (!m_desktop.connectivity->isOnline()) {
        signOut(true);
        settleSignInWaitersUnlessPending(notConnected);
    } else if (!m_signingIn) {
        m_reportFlag = 0;
        applyAutoSignInRule();
        m_reportFlag = 1;
    }
    m_tray->update(m_session);
    m_session.reapUploadJobs();
    // The sweep runs on the beat after m_ticks passes sweepTicks, so once every sweepTicks + 1
    // beats: with sweepTicks at 10, every 11th beat.
    if (++m_ticks > sweepTicks) {
        m_ticks = 0;
        sweepCache();
    }
    m_heartbeat.start(m_timing.periodMs);
}

void AgentMainWindow::applyAutoSignInRule()
{
    // Runs only for a signed-out session whose automatic sign-in is both on and armed.
    if (!m_session.isSignedIn() && m_credentials.autoLogin() && m_credentials.autoLoginArmed())
        startSignIn();
}

void AgentMainWindow::refreshViews()
{
    if (m_page)
        m_page->refresh(m_signingIn);
    m_tray->update(m_session);
}

void AgentMainWindow::onSessionUpdate(int reportFlag)
{
    m_signingIn = false;
    // The message is read here, before signOut below clears the session, and gives the waiters
    // their reason at the end.
    const QString error = m_session.errorMessage();
    // An error makes the page even while the window is hidden: it is shown when the window opens.
    if (m_page || !m_session.errorMessage().isEmpty())
        page()->updateError();
    // Only an update made with report flag 1 brings the window forward for its error.
    if (reportFlag == 1 && !m_session.errorMessage().isEmpty())
        showAndRaise();
    if (m_session.isSignedIn()) {
        // Success answers every waiting grab with no error.
        settleSignInWaiters({});
        refreshViews();
        Q_EMIT newData();
        // A new message plays the notice sound and shows the toast.
        if (m_session.hasNewMessage()) {
            m_desktop.noticeSound->play(AgentSettings::instance().noticeSoundFile());
            toast()->showNotice(m_session.messageText(), 500, 4000, 400);
        }
        return;
    }
    const SessionState::ErrorKind kind = m_session.errorKind();
    // A service that was never reached says nothing against the account: automatic sign-in stays on,
    // as after a lost connection, and tries again on a later heartbeat.
    signOut(kind == SessionState::ConnectionError);
    const QString wrongPassword = AgentStrings::text(AgentStrings::WrongEmailOrPassword);
    // A wrong email or password opens the dialog again with that text, and the waiters stay queued
    // behind it.
    if (kind == SessionState::AccessDenied)
        openSignInDialog(wrongPassword);
    // A grab that waited for this sign-in waits on while the dialog asks again; otherwise it hears why
    // nobody is signed in.
    settleSignInWaitersUnlessPending(kind == SessionState::AccessDenied ? wrongPassword
            : error.isEmpty()                                           ? QString(nobodySignedIn)
                                                                        : error);
}

void AgentMainWindow::onSignInRequest(qintptr autoSignIn, qintptr signIn)
{
    // Requests that come while a sign-in is under way are dropped.
    if (m_signingIn)
        return;
    // signIn 1 asks for a sign-in and any other value for a sign-out; a signed-in session stays as
    // it is on a sign-in request, and autoSignIn 1 allows automatic sign-in.
    if (signIn == 1) {
        if (m_session.isSignedIn() && autoSignIn == 1)
            return;
        signInRequest(autoSignIn == 1);
    } else if (m_session.isSignedIn()) {
        signOut(false);
    }
}

void AgentMainWindow::onMessageClick()
{
    const QString address = m_session.messageAddress();
    // An address that is nothing but the token suffix has no notice page to open.
    if (!hasNoticeAddress(address))
        return;
    openPage(address);
    // The message is reset only after its page has been opened.
    m_session.resetMessage();
    Q_EMIT newData();
}

void AgentMainWindow::openNewVersionDialog()
{
    // At most one offer is open; further requests are ignored while it is.
    if (m_newVersionDialog)
        return;
    auto* dialog = new NewVersionDialog(m_session.versionNotice(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_newVersionDialog = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void AgentMainWindow::openMyVistrel() { openPage(AgentSettings::instance().serviceUrl(m_session.token())); }

void AgentMainWindow::openHelpPage(const QString& page) { openPage(AgentSettings::instance().helpUrl(page)); }

void AgentMainWindow::openPage(const QString& address)
{
    if (m_openPage)
        m_openPage(address);
}

void AgentMainWindow::toggleRunAtStart()
{
    // A failure shows in the check mark the next time the menu opens.
    AutostartEntry(QCoreApplication::applicationFilePath()).toggle();
}

void AgentMainWindow::sweepCache()
{
    // Never runs while any upload job is counted; m_cacheFolder, when set, overrides the folder
    // from the settings.
    if (m_session.uploadJobCount() > 0)
        return;
    CacheSweep(m_cacheFolder.isEmpty() ? AgentSettings::instance().cacheFolder() : m_cacheFolder).run();
}

void AgentMainWindow::rebuildTrayMenu()
{
    if (!m_tray->hasMenu()) // nothing to fill yet: a menu made later is filled as it opens
        return;
    // The menu gets three flags read fresh each time: signed in, a new version on offer, and
    // whether the autostart entry is on.
    m_tray->menu()->rebuild({ m_session.isSignedIn(), !m_session.versionNotice().version.isEmpty(),
        AutostartEntry(QCoreApplication::applicationFilePath()).isOn() });
}
