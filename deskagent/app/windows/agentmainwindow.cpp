/*
 * Ties the session controller to what the user sees: the tray icon and its menu, the welcome page,
 * the notice toast, and the sign-in, exit and new-version dialogs. Commands from the tray, the
 * menu and the page all come to runCommand, which handles them here or passes them on to
 * runGrabCommand for uploads and captures. Both public constructors delegate to a private one that
 * either borrows the controller or owns it. The destructor clears the cache-sweep callback the
 * window gives the controller. The page and the toast are made on first need; initialise adds the
 * tray icon and starts the controller.
 */
#include "windows/agentmainwindow.h"

#include "agentids.h"
#include "core/agentsettings.h"
#include "desktopentry/autostartentry.h"
#include "service/agentstrings.h"
#include "service/credentials.h"
#include "service/sessionstate.h"
#include "startup/cachesweep.h"
#include "ui/browserlauncher.h"
#include "windows/newversiondialog.h"
#include "windows/noticetoast.h"
#include "windows/progresswindow.h"
#include "windows/signindialog.h"
#include "windows/toolbaroffer.h"
#include "windows/trayicon.h"
#include "windows/welcomepage.h"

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

// The close box and Escape hide the window, as the dialogs' Cancel button would close them.
constexpr int hideCommand = AgentIds::CancelButton;

const QLatin1String exitCaption("Confirm Exit");
const QLatin1String exitQuestionText("Some files are still uploading. Are you sure you want to exit?");

// How the notice toast moves: sliding out, waiting, sliding back (milliseconds).
constexpr int noticeShowMs = 500;
constexpr int noticeStayMs = 4000;
constexpr int noticeHideMs = 400;

} // namespace

AgentMainWindow::AgentMainWindow(SessionController& controller, AgentDesktop desktop, QWidget* parent)
    : AgentMainWindow(nullptr, &controller, std::move(desktop), parent)
{
}

AgentMainWindow::AgentMainWindow(
    SessionState& session, Credentials& credentials, HeartbeatTiming timing, AgentDesktop desktop, QWidget* parent)
    : AgentMainWindow(
        std::make_unique<SessionController>(session, credentials, desktop.connectivity, desktop.idleTime, timing),
        nullptr, desktop, parent)
{
}

// m_controller refers to the borrowed controller when one is passed, otherwise to the one moved
// into m_ownController. The session and credentials are then taken from whichever controller that
// is.
AgentMainWindow::AgentMainWindow(
    std::unique_ptr<SessionController> own, SessionController* controller, AgentDesktop desktop, QWidget* parent)
    : QWidget(parent)
    , m_ownController(std::move(own))
    , m_controller(controller ? *controller : *m_ownController)
    , m_session(m_controller.session())
    , m_credentials(m_controller.credentials())
    , m_desktop(std::move(desktop))
    , m_openPage(&BrowserLauncher::open)
    , m_tray(std::make_unique<TrayIcon>())
    , m_grabs(m_session, this)
    , m_grabCommands(
          m_grabs, [session = &m_session] { return session->foldersRevision(); }, this)
{
    setWindowTitle(AgentStrings::text(AgentStrings::ProductName));
    setWindowIcon(TrayIcon::icon(TrayIcon::SignedIn));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // A single click waits one double-click interval before opening the window, so that a double
    // click can cancel it (see onTrayActivated).
    m_clickDelay.setSingleShot(true);
    connect(&m_clickDelay, &QTimer::timeout, this, [this] {
        showAndRaise();
        bringUploadsBack();
    });

    m_grabs.setSignInGate([this](GrabRequests::Done done) { m_controller.whenSignedIn(std::move(done)); });
    // The grab's caller is answered before the job's windows open.
    connect(&m_grabs, &GrabRequests::jobHandedOver, &m_grabCommands, &GrabCommands::runJob, Qt::QueuedConnection);
    m_controller.setCacheSweep([this] { sweepCache(); });
    connect(&m_controller, &SessionController::newData, this, &AgentMainWindow::newData);
    connect(&m_controller, &SessionController::stateChanged, this, &AgentMainWindow::refreshViews);
    connect(&m_controller, &SessionController::beat, this, [this] { m_tray->update(m_session); });
    connect(&m_session, &SessionState::uploadJobsChanged, this, [this] { m_tray->update(m_session); });
    connect(&m_controller, &SessionController::sessionUpdated, this, &AgentMainWindow::onSessionUpdate);
    connect(&m_controller, &SessionController::noticeArrived, this, &AgentMainWindow::onNotice);
    connect(&m_controller, &SessionController::signInDialogWanted, this, &AgentMainWindow::openSignInDialog);
    connect(&m_controller, &SessionController::exitQuestionWanted, this, &AgentMainWindow::askExitQuestion);
    connect(&m_controller, &SessionController::exitQuestionSettled, this, &AgentMainWindow::closeExitQuestion);
    connect(&m_controller, &SessionController::quitRequested, this, &AgentMainWindow::onQuitRequested);
    connect(m_tray.get(), &TrayIcon::activated, this, &AgentMainWindow::onTrayActivated);
    connect(m_tray.get(), &TrayIcon::menuAboutToShow, this, &AgentMainWindow::rebuildTrayMenu);
    connect(m_tray.get(), &TrayIcon::command, this, &AgentMainWindow::runCommand);
}

AgentMainWindow::~AgentMainWindow()
{
    // The dialog goes with the window: the controller hears of it no more.
    if (m_signInDialog)
        m_signInDialog->disconnect(this);
    // Clearing the flag and the sweep callback keeps a controller that outlives this window from
    // calling back into it.
    m_controller.setSignInDialogOpen(false);
    m_controller.setCacheSweep({});
}

SignInDialog* AgentMainWindow::signInDialog() const { return m_signInDialog; }

void AgentMainWindow::openToolbarGuide()
{
    // When no toolbar is offered, or writing the guide gives no path, the uploader help page opens
    // instead.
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
    // The page is made once, on the first show or the first error. The toolbar offer is looked up
    // at the same moment, so m_toolbarOffer stays unset until the page exists.
    if (!m_page) {
        m_page = new WelcomePage(m_session, this);
        layout()->addWidget(m_page);
        connect(m_page, &WelcomePage::command, this, &AgentMainWindow::runCommand);
        m_toolbarOffer = ToolbarOffer::offer(ToolbarOffer::defaultBrowserCommand());
        if (m_toolbarOffer)
            m_page->setToolbarOffered(true, ToolbarOffer::linkText(*m_toolbarOffer));
        m_page->refresh(m_controller.isSigningIn());
    }
    return m_page;
}

NoticeToast* AgentMainWindow::toast()
{
    if (!m_toast) {
        m_toast = std::make_unique<NoticeToast>();
        connect(m_toast.get(), &NoticeToast::clicked, this, &AgentMainWindow::onMessageClick);
    }
    return m_toast.get();
}

void AgentMainWindow::initialise(bool show)
{
    if (show)
        showAndRaise();
    else
        hide();
    m_tray->add();
    m_controller.loadCredentials();
    rebuildTrayMenu();
    m_controller.start();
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
        // The sign-in and sign-out entries act as one toggle on the session's current state, so an
        // entry from a stale menu still does the opposite of the present state.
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
        // Any identifier not handled here goes to the grab commands; one that neither switch knows
        // is ignored.
        runGrabCommand(id);
        break;
    }
}

void AgentMainWindow::runGrabCommand(int id)
{
    // What went wrong shows in a box: the sign-in dialog has opened already for a signed-out grab.
    const GrabCommands::Done report = [this](const QString& error) {
        // An empty error means success. A failure while signed out shows nothing here, because the
        // sign-in dialog is already up.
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
        if (window && window->isWindow() && window->parentWidget() == this) {
            const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                QRect frame = window->frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                window->move(frame.topLeft());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AgentMainWindow::askExitQuestion()
{
    // A second request only raises the open question, so the answer still arrives once, through
    // its finished signal.
    if (m_exitQuestion) {
        m_exitQuestion->raise();
        return;
    }
    auto* question = new QMessageBox(
        QMessageBox::Question, exitCaption, exitQuestionText, QMessageBox::Yes | QMessageBox::No, this);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::ApplicationModal);
    // finished fires however the box closes. Only a Yes click counts as yes; closing it by the
    // title bar or by Escape leaves no clicked button, which answers no.
    connect(question, &QMessageBox::finished, this, [this, question] {
        m_exitQuestion = nullptr;
        m_controller.answerExitQuestion(question->standardButton(question->clickedButton()) == QMessageBox::Yes);
    });
    m_exitQuestion = question;
    question->show();
}

void AgentMainWindow::closeExitQuestion()
{
    QMessageBox* question = m_exitQuestion;
    if (!question)
        return;
    m_exitQuestion = nullptr;
    // Disconnecting before done stops the finished handler from sending an answer to a question
    // the controller has already settled.
    question->disconnect(this);
    question->done(QMessageBox::Yes);
}

void AgentMainWindow::onQuitRequested()
{
    m_tray->remove();
    Q_EMIT quitRequested();
}

void AgentMainWindow::openSignInDialog(const QString& errorText)
{
    if (m_signInDialog) {
        m_signInDialog->raise();
        m_signInDialog->activateWindow();
        return;
    }
    // Modal, but without a nested event loop: the heartbeat and the bus keep being served.
    auto* dialog = new SignInDialog(m_credentials, errorText, this);
    // The finished handler reports acceptance or cancellation to the controller. The controller is
    // told the dialog is open before the dialog shows.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            m_controller.signInDialogAccepted();
        else
            m_controller.signInDialogCancelled();
    });
    m_signInDialog = dialog;
    m_controller.setSignInDialogOpen(true);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void AgentMainWindow::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // While a new version is announced, a single click opens its dialog instead of the window.
        // Otherwise the click waits for a possible double click, and a further click during that
        // wait starts no second timer.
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

void AgentMainWindow::setVisible(bool visible)
{
    // Making the page before the widget shows gives the first show its content; hiding makes
    // nothing.
    if (visible)
        page();
    QWidget::setVisible(visible);
}

void AgentMainWindow::closeEvent(QCloseEvent* event)
{
    // The close is refused, so the window only hides and the agent keeps running in the tray.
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

void AgentMainWindow::refreshViews()
{
    if (m_page)
        m_page->refresh(m_controller.isSigningIn());
    m_tray->update(m_session);
}

void AgentMainWindow::onSessionUpdate(bool showError)
{
    // An error makes the page even while the window is hidden: it is shown when the window opens.
    if (m_page || !m_session.errorMessage().isEmpty())
        page()->updateError();
    if (showError)
        showAndRaise();
}

void AgentMainWindow::onNotice(const QString& text)
{
    if (m_desktop.noticeSound)
        m_desktop.noticeSound->play(AgentSettings::instance().noticeSoundFile());
    toast()->showNotice(text, noticeShowMs, noticeStayMs, noticeHideMs);
}

void AgentMainWindow::onMessageClick()
{
    const QString address = m_controller.takeNoticeAddress();
    // An empty address leaves the click doing nothing.
    if (!address.isEmpty())
        openPage(address);
}

void AgentMainWindow::openNewVersionDialog()
{
    // Only one new-version dialog is open at a time; a repeated request neither raises nor
    // replaces it.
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
    // m_openPage starts as BrowserLauncher::open; when it is empty, no page opens.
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
    // No sweep runs while any upload job is listed, since their files may still be needed. A set
    // m_cacheFolder takes the place of the configured folder.
    if (m_session.uploadJobCount() > 0)
        return;
    CacheSweep(m_cacheFolder.isEmpty() ? AgentSettings::instance().cacheFolder() : m_cacheFolder).run();
}

void AgentMainWindow::rebuildTrayMenu()
{
    if (!m_tray->hasMenu()) // nothing to fill yet: a menu made later is filled as it opens
        return;
    // The three flags are read afresh each time the menu opens, so the menu follows the session
    // and the autostart entry without being told of changes.
    m_tray->menu()->rebuild({ m_session.isSignedIn(), !m_session.versionNotice().version.isEmpty(),
        AutostartEntry(QCoreApplication::applicationFilePath()).isOn() });
}
