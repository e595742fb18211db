#pragma once

#include "agentdesktop.h"
#include "extensioninstalls.h"
#include "grabcommands.h"
#include "grabrequests.h"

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
class SessionWorker;
class SignInDialog;
class TrayIcon;
class WelcomePage;

// When the heartbeat beats: once soon after start, then steadily.
struct HeartbeatTiming {
    int firstMs = 1000;
    int periodMs = 10000;
};

// The agent's hub: the window behind the tray icon, which hosts the welcome page, receives the
// messages of the session worker, the notice toast and the automation objects, runs the heartbeat
// and carries out every command of the tray menu and the welcome page.
class AgentMainWindow : public QWidget {
    Q_OBJECT

public:
    // Opens a page in the browser; true when something was started.
    using PageOpener = std::function<bool(const QString& address)>;

    // Every 61st heartbeat sweeps the cache.
    static constexpr int sweepTicks = 60;

    AgentMainWindow(SessionState& session, Credentials& credentials, HeartbeatTiming timing = HeartbeatTiming(),
        AgentDesktop desktop = AgentDesktop::system(), QWidget* parent = nullptr);
    ~AgentMainWindow() override;

    // Reads the stored credentials, once. The keyring read spins an event loop of its own: the agent
    // loads them before it claims its bus name, so that no sign-in asked for meanwhile goes out
    // without the password.
    void loadCredentials();
    // Shows the window or keeps it hidden, adds the tray icon, loads the credentials unless that was
    // done, and starts the heartbeat. The welcome page and the notice toast are made when first
    // needed: an agent that stays in the tray never pays for them.
    void initialise(bool show);

    // Calls `done` once a user is signed in (at once when one is), or with the reason when the
    // sign-in ends without one. Asks for the sign-in as a signed-out grab does: the automatic sign-in
    // when it is armed, else the sign-in dialog; a sign-in under way is waited for. While the dialog
    // is open `done` waits; its Cancel ends the wait. The grabs' sign-in gate.
    void whenSignedIn(GrabRequests::Done done);
    qsizetype signInWaiterCount() const { return m_signInWaiters.size(); }

    // Without a display nobody can answer a window: the sign-in dialog is not opened then.
    void setHeadless(bool headless) { m_headless = headless; }
    bool isHeadless() const { return m_headless; }
    // Whether a sign-in request (see signInRequest) would have to open the sign-in dialog.
    bool needsSignInDialog(bool allowAutoSignIn) const;

    void setPageOpener(PageOpener opener)
    {
        m_openPage = opener;
        m_grabCommands.setPageOpener(std::move(opener));
    }
    // The grabs of the tray menu and the welcome page, which the automation objects share.
    GrabCommands& grabCommands() { return m_grabCommands; }
    // The folder the heartbeat sweeps; the agent's cache folder unless set.
    void setCacheFolder(const QString& folder) { m_cacheFolder = folder; }

    bool isSigningIn() const { return m_signingIn; }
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
    void requestExit();
    // Ends the session; `armAutoSignIn` decides whether the agent may sign in again by itself.
    void signOut(bool armAutoSignIn);
    void signInRequest(bool allowAutoSignIn);
    void startSignIn();
    void openSignInDialog(const QString& errorText = QString());
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);

Q_SIGNALS:
    // The session changed: signed in or out, a sign-in started, a notice was opened.
    void newData();
    // The user confirmed the exit; the tray icon is already gone.
    void quitRequested();

protected:
    bool event(QEvent* event) override;

    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    WelcomePage* page();
    NoticeToast* toast();
    void heartbeat();
    void applyAutoSignInRule();
    void refreshViews();
    void onSessionUpdate(int reportFlag);
    void onSignInRequest(qintptr autoSignIn, qintptr signIn);
    void onMessageClick();
    void openNewVersionDialog();
    void openMyVistrel();
    void openHelpPage(const QString& page);
    // The page that says how to add the browser extension, else the help page of the toolbar.
    void openToolbarGuide();
    void openPage(const QString& address);
    void toggleRunAtStart();
    void sweepCache();
    void exitNow();
    // While the exit question is open: once the last upload has ended, close it and exit.
    void exitWhenUploadsEnd();
    void rebuildTrayMenu();
    void runGrabCommand(int id);
    // Ends every wait for the sign-in: "" when signed in, else `reason`.
    void settleSignInWaiters(const QString& reason);
    // Ends the waits unless a sign-in runs or the dialog is open, which will end them.
    void settleSignInWaitersUnlessPending(const QString& reason);

    SessionState& m_session;
    Credentials& m_credentials;
    HeartbeatTiming m_timing;
    AgentDesktop m_desktop;
    PageOpener m_openPage;
    QString m_cacheFolder;
    WelcomePage* m_page = nullptr;
    std::optional<ExtensionInstalls::Family> m_toolbarOffer; // the browser family the page offers the toolbar for
    std::unique_ptr<NoticeToast> m_toast; // a window of its own, not a child
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<SessionWorker> m_worker;
    bool m_signingIn = false;
    bool m_credentialsLoaded = false;
    bool m_headless = false;
    int m_reportFlag = 1;
    int m_ticks = 0;
    QTimer m_heartbeat;
    QTimer m_clickDelay;
    QTimer m_exitWatch;
    QPointer<SignInDialog> m_signInDialog;
    QPointer<NewVersionDialog> m_newVersionDialog;
    QPointer<QMessageBox> m_exitQuestion;
    QList<GrabRequests::Done> m_signInWaiters;
    GrabRequests m_grabs;
    GrabCommands m_grabCommands;
};
