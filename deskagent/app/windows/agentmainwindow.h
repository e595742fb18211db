#pragma once

#include "commands/grabcommands.h"
#include "core/extensioninstalls.h"
#include "service/grabrequests.h"
#include "service/sessioncontroller.h"
#include "session/agentdesktop.h"

#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Credentials;
class NewVersionDialog;
class NoticeToast;
class SessionState;
class SignInDialog;
class TrayIcon;
class WelcomePage;

// The agent's windows where there is a display: the window behind the tray icon, which hosts the
// welcome page, shows what its session controller announces (the tray, the notice toast, the sign-in
// dialog, the exit question), opens the upload windows of grab jobs and carries out every command of
// the tray menu and the welcome page. The session itself (heartbeat, sign-in, exit when idle) is the
// controller's.
class AgentMainWindow : public QWidget {
    Q_OBJECT

public:
    // Opens a page in the browser; true when something was started.
    using PageOpener = std::function<bool(const QString& address)>;

    // Every 61st heartbeat sweeps the cache.
    static constexpr int sweepTicks = SessionController::sweepTicks;

    // The windows of `controller`'s session; the controller outlives the window.
    explicit AgentMainWindow(
        SessionController& controller, AgentDesktop desktop = AgentDesktop::system(), QWidget* parent = nullptr);
    // The windows with a session controller of their own.
    AgentMainWindow(SessionState& session, Credentials& credentials, HeartbeatTiming timing = HeartbeatTiming(),
        AgentDesktop desktop = AgentDesktop::system(), QWidget* parent = nullptr);
    ~AgentMainWindow() override;

    SessionController& controller() const { return m_controller; }

    // Reads the stored credentials, once (see SessionController::loadCredentials).
    void loadCredentials() { m_controller.loadCredentials(); }
    // Shows the window or keeps it hidden, adds the tray icon, and starts the controller. The welcome
    // page and the notice toast are made when first needed: an agent that stays in the tray never
    // pays for them.
    void initialise(bool show);

    // The grabs' sign-in gate (see SessionController::whenSignedIn).
    void whenSignedIn(GrabRequests::Done done) { m_controller.whenSignedIn(std::move(done)); }
    qsizetype signInWaiterCount() const { return m_controller.signInWaiterCount(); }

    void setPageOpener(PageOpener opener)
    {
        m_openPage = opener;
        m_grabCommands.setPageOpener(std::move(opener));
    }
    // The grabs of the tray menu and the welcome page, which the automation objects share.
    GrabCommands& grabCommands() { return m_grabCommands; }
    // The folder the heartbeat sweeps; the agent's cache folder unless set.
    void setCacheFolder(const QString& folder) { m_cacheFolder = folder; }

    bool isSigningIn() const { return m_controller.isSigningIn(); }
    TrayIcon* trayIcon() const { return m_tray.get(); }
    // Null until first needed.
    WelcomePage* welcomePage() const { return m_page; }
    NoticeToast* noticeToast() const { return m_toast.get(); }
    SignInDialog* signInDialog() const;
    QMessageBox* exitQuestion() const { return m_exitQuestion; }

    void setVisible(bool visible) override;

public Q_SLOTS:
    void runCommand(int id);
    void showAndRaise();
    // Brings every upload's progress window back into view (minimised ones included), above the rest.
    void bringUploadsBack();
    // Ends the agent, after asking when uploads are still running.
    void requestExit() { m_controller.requestExit(); }
    // Ends the session; `armAutoSignIn` decides whether the agent may sign in again by itself.
    void signOut(bool armAutoSignIn) { m_controller.signOut(armAutoSignIn); }
    void signInRequest(bool allowAutoSignIn) { m_controller.signInRequest(allowAutoSignIn); }
    void startSignIn() { m_controller.startSignIn(); }
    void openSignInDialog(const QString& errorText = QString());
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);

Q_SIGNALS:
    // The session changed: signed in or out, a sign-in started, a notice was opened.
    void newData();
    // The user confirmed the exit; the tray icon is already gone.
    void quitRequested();

protected:
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Uses `controller`, or (when null) the one it is given to own.
    AgentMainWindow(
        std::unique_ptr<SessionController> own, SessionController* controller, AgentDesktop desktop, QWidget* parent);

    WelcomePage* page();
    NoticeToast* toast();
    void refreshViews();
    void onSessionUpdate(bool showError);
    void onNotice(const QString& text);
    void onMessageClick();
    void openNewVersionDialog();
    void openMyVistrel();
    void openHelpPage(const QString& page);
    // The page that says how to add the browser extension, else the help page of the toolbar.
    void openToolbarGuide();
    void openPage(const QString& address);
    void toggleRunAtStart();
    void sweepCache();
    void askExitQuestion();
    void closeExitQuestion();
    void onQuitRequested();
    void rebuildTrayMenu();
    void runGrabCommand(int id);

    std::unique_ptr<SessionController> m_ownController; // when made with one of its own
    SessionController& m_controller;
    SessionState& m_session;
    Credentials& m_credentials;
    AgentDesktop m_desktop;
    PageOpener m_openPage;
    QString m_cacheFolder;
    WelcomePage* m_page = nullptr;
    std::optional<ExtensionInstalls::Family> m_toolbarOffer; // the browser family the page offers the toolbar for
    std::unique_ptr<NoticeToast> m_toast; // a window of its own, not a child
    std::unique_ptr<TrayIcon> m_tray;
    QTimer m_clickDelay;
    QPointer<SignInDialog> m_signInDialog;
    QPointer<NewVersionDialog> m_newVersionDialog;
    QPointer<QMessageBox> m_exitQuestion;
    GrabRequests m_grabs;
    GrabCommands m_grabCommands;
};
