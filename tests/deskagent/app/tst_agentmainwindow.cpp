// The agent's main window as the hub of a running agent: heartbeat, automatic sign-in, tray,
// notices, exit and cache sweep, signing in against the real local service and the session's keyring.
#include "commands/filepicker.h"
#include "commands/grabcommands.h"
#include "core/agentsettings.h"
#include "core/settingsstore.h"
#include "facilities/connectivity.h"
#include "facilities/noticesound.h"
#include "localserviceprocess.h"
#include "service/agentstrings.h"
#include "service/credentials.h"
#include "service/runningjob.h"
#include "service/sessionstate.h"
#include "service/uploadjob.h"
#include "service/uploadrun.h"
#include "settings/settingshive.h"
#include "windows/agentmainwindow.h"
#include "windows/newversiondialog.h"
#include "windows/noticetoast.h"
#include "windows/progresswindow.h"
#include "windows/signindialog.h"
#include "windows/tipdialog.h"
#include "windows/trayicon.h"
#include "windows/traymenu.h"
#include "windows/welcomepage.h"

#include "findcontrol.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTest>
#include <QUrlQuery>

#include <utime.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The one password every test user gets on the service through addUser. Tests that store a
// different password expect the service to refuse the Login.
const QString goodPassword = u"s3cret pass"_s;

// An upload that runs until the test ends it; it counts how often the heartbeat looked at it.
class FakeUpload : public RunningJob {
public:
    // Shared by the test and the FakeUpload that the session owns. The test can still end the
    // upload and read the probe count after handing the job over. The atomics let the flag and
    // counter be read and written without a lock.
    struct Control {
        std::atomic<bool> ended { false };
        std::atomic<int> probes { 0 };
        // Holds the callback that notifyWhenEnded kept while the upload still ran. It is empty if
        // nobody asked or once it has fired.
        std::function<void()> notice;
        // Ends the upload, as its thread's end would.
        void end()
        {
            // The flag is set before the notice runs, so a waitEnded called from inside the notice
            // already reports the end.
            ended = true;
            // std::exchange empties the stored callback before calling it. A second end()
            // therefore finds nothing, and the callback runs at most once.
            if (notice)
                std::exchange(notice, {})();
        }
    };

    // Takes a share of the control block, so the block lives until both the test and the session's
    // job have let go of it.
    explicit FakeUpload(std::shared_ptr<Control> control)
        : m_control(std::move(control))
    {
    }
    // Counts every poll, which is how cacheSweepWaitsForUploads measures heartbeats. The wait
    // limit is not used: the answer comes back at once.
    bool waitEnded(int) override
    {
        ++m_control->probes;
        return m_control->ended;
    }
    // If the upload has already ended, the notice runs at once, inside this call. Otherwise it is
    // kept for end(), and only the last notice registered is kept.
    void notifyWhenEnded(std::function<void()> notice) override
    {
        if (m_control->ended)
            notice();
        else
            m_control->notice = std::move(notice);
    }
    // Fixed progress figures: one of four items done and 500 of 1000 bytes sent.
    // tipShowsUploadProgress reads these as "Uploading 2 of 4 (50%)", where item 2 follows the
    // single done item and 500/1000 gives 50%.
    int itemCount() const override { return 4; }
    int itemsDone() const override { return 1; }
    qint64 totalBytes() const override { return 1000; }
    qint64 sentBytes() const override { return 500; }

private:
    std::shared_ptr<Control> m_control;
};

// Hands a new FakeUpload to the session and returns its control block. Every test that calls this
// ends the upload before returning, so the session keeps no upload that never ends.
std::shared_ptr<FakeUpload::Control> addUpload(SessionState& session)
{
    auto control = std::make_shared<FakeUpload::Control>();
    session.addUploadJob(std::make_unique<FakeUpload>(control));
    return control;
}

// Moves both access and modification time back by the given number of minutes. For example, 120
// gives now minus 7200 seconds. Returns false when utime fails, for instance on a missing file.
bool ageFile(const QString& path, int minutes)
{
    // The 60LL keeps the multiplication in 64 bits before it is added to the current time.
    const qint64 seconds = QDateTime::currentDateTime().addSecs(-60LL * minutes).toSecsSinceEpoch();
    const utimbuf times { seconds, seconds };
    return utime(QFile::encodeName(path).constData(), &times) == 0;
}

} // namespace

// The way out to the Internet as a test sets it.
class SwitchedConnectivity : public Connectivity {
public:
    // The window reads this through the Connectivity interface on its heartbeats. A test flips
    // online to make the connection drop and come back.
    bool isOnline() const override { return online; }
    std::atomic<bool> online { true };
};

// Counts the notice chimes instead of playing them, and keeps the file of the last one.
class CountedSound : public NoticeSound {
public:
    // Always reports success, so the window treats every chime as played.
    bool play(const QString& file) override
    {
        ++plays;
        lastFile = file;
        return true;
    }
    int plays = 0;
    QString lastFile;
};

// One agent window with its session and credentials, and the pages it asked the browser for.
struct Agent {
    // The connectivity and sound objects reach the window through the AgentDesktop built in the
    // constructor, while the test keeps its own handles to change or inspect them. The idle-time
    // slot of that AgentDesktop is nullptr.
    std::shared_ptr<SwitchedConnectivity> connectivity = std::make_shared<SwitchedConnectivity>();
    std::shared_ptr<CountedSound> sound = std::make_shared<CountedSound>();
    // Declared before window, so session and credentials are built before the window that takes
    // them and are destroyed after it.
    SessionState session;
    Credentials credentials;
    AgentMainWindow window;
    QStringList openedPages;
    // The spies are declared after window, so they attach to a fully built window and are
    // destroyed before it.
    QSignalSpy newData { &window, &AgentMainWindow::newData };
    QSignalSpy quit { &window, &AgentMainWindow::quitRequested };

    // The timing defaults to 10 and 20. Tests pass {600000, 600000} where no heartbeat may act,
    // and {1, 1} to run many heartbeats quickly.
    explicit Agent(HeartbeatTiming timing = { 10, 20 })
        : window(session, credentials, timing, AgentDesktop { connectivity, nullptr, sound })
    {
        // Addresses are recorded instead of opened in a browser, and each one is reported as
        // opened.
        window.setPageOpener([this](const QString& address) {
            openedPages << address;
            return true;
        });
    }
};

// Signed in, and the window has heard of it.
bool signedIn(const Agent& agent) { return agent.session.isSignedIn() && !agent.window.isSigningIn(); }

// Runs one local service for the whole run and points the machine settings at it. The user
// settings file is removed before each test, so no test sees an earlier one's account.
class TestAgentMainWindow : public QObject {
    Q_OBJECT

private:
    // Holds the config home and the machine settings file for the whole run.
    QTemporaryDir m_folders;
    std::unique_ptr<LocalServiceProcess> m_service;

    // Writes the account to the user settings through a separate Credentials object. The Agent
    // built afterwards can therefore only find it in storage.
    static void storeCredentials(const QString& email, const QString& password, bool automatic)
    {
        Credentials stored;
        stored.setEmail(email);
        stored.setPassword(password);
        stored.setAutoLogin(automatic);
        QVERIFY(stored.save());
    }

    // Emails already registered on the service. Because the service lives for the whole run, a
    // user added by an earlier test is not added again.
    QSet<QString> m_users;

    // Registers the email with goodPassword once per run. A repeated call only re-inserts it into
    // the set.
    void addUser(const QString& email)
    {
        if (!m_users.contains(email))
            QVERIFY(m_service->addUser(email, goodPassword));
        m_users.insert(email);
    }

    // The service's next Login answers with this fault.
    bool failNextLogin(const QString& text)
    {
        // Builds a request to the service's fault endpoint, which exists because the service was
        // started with --test-faults. op names the operation, text the fault message, and count
        // how many calls fail.
        QUrlQuery query;
        query.addQueryItem(u"op"_s, u"Login"_s);
        query.addQueryItem(u"text"_s, text);
        query.addQueryItem(u"count"_s, u"1"_s);
        const QString address
            = m_service->baseAddress() + u"_test/operation-fault?"_s + query.toString(QUrl::FullyEncoded);
        // With -f, curl exits nonzero on an HTTP error status, so the result is true only when the
        // service accepted the request. --data with an empty body makes curl send a POST.
        return QProcess::execute(u"curl"_s, { u"-sf"_s, u"-o"_s, u"/dev/null"_s, u"--data"_s, QString(), address })
            == 0;
    }

private Q_SLOTS:
    // Runs once, in order: isolate the settings, start the service, write its host and port to the
    // machine settings, then check that the agent settings read them back.
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        // This test's own settings, whatever else the session runs.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folders.filePath(u"config"_s)));
        // The machine settings file also lives in the temporary folder, so the test writes the
        // service address there.
        qputenv("VISTREL_MACHINE_CONF", QFile::encodeName(m_folders.filePath(u"machine.conf"_s)));
        // --test-faults enables the endpoint that failNextLogin uses.
        m_service = std::make_unique<LocalServiceProcess>(QStringList { u"--test-faults"_s });
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->startError()));
        SettingsHive machine(SettingsHive::Hive::Machine);
        const QString addressKey = SettingsStore::rootKey() + u"\\ServiceAddress"_s;
        QVERIFY(machine.setText(addressKey, QString(), u"127.0.0.1"_s));
        QVERIFY(machine.setNumber(addressKey, u"Port"_s, quint32(m_service->port())));
        // Confirms that the address the agent derives from the stored host and port matches the
        // service's own, before any test signs in.
        QCOMPARE(AgentSettings::instance().serviceBaseAddress(), m_service->baseAddress());
    }

    // Runs before each test.
    void init()
    {
        // Each test stores the account it signs in with; none inherits the last one's.
        QFile::remove(SettingsHive::filePath(SettingsHive::Hive::User));
    }

    void signsInByItselfSoonAfterStart()
    {
        addUser(u"ann@example.org"_s);
        storeCredentials(u"ann@example.org"_s, goodPassword, true);
        // HeartbeatTiming {} takes the type's default timing instead of Agent's fast one, so
        // sign-in follows the window's own start schedule.
        Agent agent(HeartbeatTiming {});
        agent.window.initialise(false);
        // Right after initialise the tray is present but the session is still signed out: the
        // sign-in is not finished inside initialise.
        QVERIFY(agent.window.trayIcon()->isAdded());
        QCOMPARE(agent.window.trayIcon()->state(), TrayIcon::SignedOut);
        QVERIFY(!agent.session.isSignedIn());

        // Allows up to 15 seconds for the round trip to the real service.
        QTRY_VERIFY_WITH_TIMEOUT(signedIn(agent), 15000);
        QVERIFY(!agent.window.signInDialog());
        QVERIFY(!agent.window.isVisible());
        QCOMPARE(agent.window.trayIcon()->state(), TrayIcon::SignedIn);
        QCOMPARE(agent.window.trayIcon()->toolTip(), u"Vistrel - Signed In"_s);
        QVERIFY(agent.newData.size() >= 2); // sign-in started, signed in
    }

    void wrongPasswordAsksAndCancelStopsAutomaticSignIn()
    {
        addUser(u"dave@example.org"_s);
        storeCredentials(u"dave@example.org"_s, u"not the password"_s, true);
        Agent agent;
        agent.window.initialise(false);

        // The stored wrong password makes the automatic attempt fail, and the window then asks
        // through the sign-in dialog.
        QTRY_VERIFY_WITH_TIMEOUT(agent.window.signInDialog(), 15000);
        SignInDialog* dialog = agent.window.signInDialog();
        QCOMPARE(control<QLabel>(dialog, SignInDialog::ErrorText)->text(),
            AgentStrings::text(AgentStrings::WrongEmailOrPassword));
        QVERIFY(dialog->focusWidget());
        // Focus is on the password box, so the user can retype the password. value_or(none) makes
        // a focused control without an id fail the comparison.
        QCOMPARE(ControlId::of(dialog->focusWidget()).value_or(ControlId::none), int(SignInDialog::PasswordBox));
        QVERIFY(!agent.session.isSignedIn());
        QCOMPARE(agent.window.trayIcon()->state(), TrayIcon::SignedOut);

        // Waits until the failed attempt has fully ended before cancelling, so the rejection is
        // not mixed with a sign-in still in progress.
        QTRY_VERIFY(!agent.window.isSigningIn());
        dialog->reject();
        QTRY_VERIFY(!agent.window.isSigningIn());
        // Cancelling the dialog disarms automatic sign-in.
        QVERIFY(!agent.credentials.autoLoginArmed());
        agent.newData.clear();
        // With the 10 and 20 timing, 300 ms spans many heartbeats. None of them may start a new
        // sign-in or emit newData.
        QTest::qWait(300); // many heartbeats
        QCOMPARE(agent.newData.size(), 0);
        QVERIFY(!agent.window.signInDialog());

        // An explicit sign-in request arms it again.
        agent.window.runCommand(TrayMenu::SignIn);
        // runCommand starts the sign-in at once, before any turn of the event loop.
        QVERIFY(agent.window.isSigningIn());
        QTRY_VERIFY_WITH_TIMEOUT(agent.window.signInDialog(), 15000);
        agent.window.signInDialog()->reject();
    }

    void lostConnectionSignsOutAndItsReturnSignsIn()
    {
        addUser(u"erin@example.org"_s);
        storeCredentials(u"erin@example.org"_s, goodPassword, true);
        Agent agent;
        agent.window.initialise(false);
        QTRY_VERIFY_WITH_TIMEOUT(signedIn(agent), 15000);

        // Going offline signs the session out on a later heartbeat. The 100 ms wait that follows
        // checks that no retry or dialog starts while offline.
        agent.connectivity->online = false;
        QTRY_VERIFY(!agent.session.isSignedIn());
        QCOMPARE(agent.window.trayIcon()->toolTip(), u"Vistrel - Not Signed In"_s);
        QTest::qWait(100);
        QVERIFY(!agent.session.isSignedIn());
        QVERIFY(!agent.window.isSigningIn());
        QVERIFY(!agent.window.signInDialog());

        agent.connectivity->online = true;
        QTRY_VERIFY_WITH_TIMEOUT(signedIn(agent), 15000);
        QCOMPARE(agent.window.trayIcon()->state(), TrayIcon::SignedIn);
    }

    void trayMenuFollowsTheSession()
    {
        addUser(u"fred@example.org"_s);
        storeCredentials(u"fred@example.org"_s, goodPassword, false);
        Agent agent;
        agent.window.initialise(false);
        TrayMenu* menu = agent.window.trayIcon()->menu();
        // Emitting aboutToShow makes the menu rebuild for the current state, so the actions
        // present afterwards follow the session.
        Q_EMIT menu->aboutToShow();
        QVERIFY(menu->action(TrayMenu::SignIn) && menu->action(TrayMenu::SignInAs));
        QVERIFY(!menu->action(TrayMenu::SignOut));
        // Uploading stays disabled while signed out.
        QVERIFY(!menu->action(TrayMenu::UploadFiles)->isEnabled());

        // Without automatic sign-in the request asks; the dialog's "Sign in" signs in.
        agent.window.runCommand(TrayMenu::SignIn);
        QVERIFY(agent.window.signInDialog());
        SignInDialog* dialog = agent.window.signInDialog();
        control<QLineEdit>(dialog, SignInDialog::PasswordBox)->setText(goodPassword);
        dialog->accept();
        QTRY_VERIFY_WITH_TIMEOUT(signedIn(agent), 15000);

        Q_EMIT menu->aboutToShow();
        QVERIFY(menu->action(TrayMenu::SignOut));
        QVERIFY(!menu->action(TrayMenu::SignIn) && !menu->action(TrayMenu::SignInAs));
        QVERIFY(menu->action(TrayMenu::UploadFiles)->isEnabled());
        QCOMPARE(menu->defaultAction()->data().toInt(), int(TrayMenu::MyVistrel));

        // "Sign out" from the menu, and no automatic sign-in follows.
        menu->action(TrayMenu::SignOut)->trigger();
        QTRY_VERIFY(!agent.session.isSignedIn());
        QTest::qWait(100);
        QVERIFY(!agent.window.isSigningIn());
    }

    // Each row gives: whether the stored account allows automatic sign-in, whether the test
    // disarms it, whether to sign in first, the request's two parameters, and the expected session
    // and dialog. Example: "sign in without automatic asks" has wParam 0 and lParam 1, so it calls
    // requestSignIn(false), which opens the dialog and leaves the session signed out.
    void signInRequests_data()
    {
        QTest::addColumn<bool>("autoStored");
        QTest::addColumn<bool>("disarmed");
        QTest::addColumn<bool>("signedInFirst");
        QTest::addColumn<int>("wParam");
        QTest::addColumn<int>("lParam");
        QTest::addColumn<bool>("signedInAfter");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("sign in, automatic") << true << false << false << 1 << 1 << true << false;
        QTest::newRow("sign in, automatic arms again") << true << true << false << 1 << 1 << true << false;
        QTest::newRow("sign in without automatic asks") << true << true << false << 0 << 1 << false << true;
        QTest::newRow("nothing stored to sign in with") << false << false << false << 1 << 1 << false << true;
        QTest::newRow("sign in while signed in") << true << false << true << 0 << 1 << true << false;
        QTest::newRow("sign out") << true << false << true << 0 << 0 << false << false;
    }

    void signInRequests()
    {
        QFETCH(bool, autoStored);
        QFETCH(bool, disarmed);
        QFETCH(bool, signedInFirst);
        QFETCH(int, wParam);
        QFETCH(int, lParam);
        QFETCH(bool, signedInAfter);
        QFETCH(bool, dialog);
        addUser(u"jill@example.org"_s);
        storeCredentials(u"jill@example.org"_s, goodPassword, autoStored);
        // Both values are 600000, so only the request under test can start or end a sign-in.
        Agent agent({ 600000, 600000 }); // no heartbeat gets in the way
        agent.window.initialise(false);
        if (signedInFirst) {
            agent.window.startSignIn();
            QTRY_VERIFY_WITH_TIMEOUT(signedIn(agent), 15000);
        }
        if (disarmed)
            agent.credentials.disarmAutoLogin();

        // A client's request, as the bus objects make it: sign in (automatic or not), or sign out.
        if (lParam == 1)
            agent.window.controller().requestSignIn(wParam == 1);
        else
            agent.window.controller().requestSignOut();
        // Lets a request that was queued through the event loop start before isSigningIn is
        // polled, so the wait below does not pass too early.
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(!agent.window.isSigningIn(), 15000);
        QCOMPARE(agent.session.isSignedIn(), signedInAfter);
        QCOMPARE(bool(agent.window.signInDialog()), dialog);
        // A sign-out request also disarms automatic sign-in.
        if (lParam == 0)
            QVERIFY(!agent.credentials.autoLoginArmed());
        // Any dialog left open is rejected, so it does not outlive the row.
        if (agent.window.signInDialog())
            agent.window.signInDialog()->reject();
    }

    void failedSignInShowsTheErrorLine()
    {
        addUser(u"ivan@example.org"_s);
        storeCredentials(u"ivan@example.org"_s, goodPassword, false);
        // The fault is armed for one Login call only, so only this test's first sign-in fails.
        QVERIFY(failNextLogin(u"Server busy"_s));
        Agent agent;
        agent.window.initialise(false);
        // The welcome page does not exist before it is first needed.
        QVERIFY(!agent.window.welcomePage()); // made when first needed

        agent.window.runCommand(TrayMenu::SignIn);
        SignInDialog* dialog = agent.window.signInDialog();
        QVERIFY(dialog);
        control<QLineEdit>(dialog, SignInDialog::PasswordBox)->setText(goodPassword);
        dialog->accept();
        // The user asked, so the window comes forward with the service's error.
        QTRY_VERIFY_WITH_TIMEOUT(agent.window.isVisible(), 15000);
        QVERIFY(agent.window.welcomePage());
        // The error line on the welcome page is a QLineEdit holding the service's fault text.
        auto* error = control<QLineEdit>(agent.window.welcomePage(), WelcomePage::ErrorText);
        QVERIFY(error && !error->isHidden());
        QCOMPARE(error->text(), u"Server busy"_s);
        QVERIFY(!agent.session.isSignedIn());
        QVERIFY(!agent.window.signInDialog());
        QCOMPARE(agent.window.trayIcon()->state(), TrayIcon::SignedOut);
    }

    void noticeShowsAndItsClickOpensTheMessage()
    {
        addUser(u"gina@example.org"_s);
        // Stores a notice for this user on the service. The agent receives it after signing in.
        QVERIFY(m_service->runAdmin({ u"--set-notice"_s, u"gina@example.org"_s, u"Your folder was shared"_s,
            u"http://127.0.0.1/notice?id=7"_s }));
        storeCredentials(u"gina@example.org"_s, goodPassword, true);
        Agent agent;
        agent.window.initialise(false);
        QTRY_VERIFY_WITH_TIMEOUT(signedIn(agent), 15000);
        QTRY_COMPARE(agent.window.noticeToast()->text(), u"Your folder was shared"_s);
        QVERIFY(agent.window.noticeToast()->phase() != NoticeToast::Phase::Hidden);
        // Each notice plays exactly one chime.
        QCOMPARE(agent.sound->plays, 1);
        // The chime comes with the agent.
        QVERIFY2(QFileInfo(agent.sound->lastFile).isFile(), qPrintable(agent.sound->lastFile));

        agent.newData.clear();
        Q_EMIT agent.window.noticeToast()->clicked();
        QTRY_COMPARE(agent.openedPages.size(), 1);
        // The opened address is the notice link with the session token appended as a further query
        // item.
        QCOMPARE(agent.openedPages.at(0), u"http://127.0.0.1/notice?id=7&token="_s + agent.session.token());
        // Opening the notice clears the message text and emits newData exactly once.
        QVERIFY(agent.session.messageText().isEmpty());
        QCOMPARE(agent.newData.size(), 1);

        // Nothing left to open: a second click opens nothing.
        Q_EMIT agent.window.noticeToast()->clicked();
        QTest::qWait(50);
        QCOMPARE(agent.openedPages.size(), 1);
    }

    void newVersionTakesOverTheTray()
    {
        addUser(u"hank@example.org"_s);
        // Publishes a newer version for this user, so after sign-in the tray switches to the
        // NewVersion state.
        QVERIFY(m_service->runAdmin({ u"--set-version"_s, u"hank@example.org"_s, u"2.0"_s, u"Faster uploads"_s,
            u"http://127.0.0.1/download"_s }));
        storeCredentials(u"hank@example.org"_s, goodPassword, true);
        Agent agent;
        agent.window.initialise(false);
        QTRY_VERIFY_WITH_TIMEOUT(signedIn(agent), 15000);
        QTRY_COMPARE(agent.window.trayIcon()->state(), TrayIcon::NewVersion);
        QCOMPARE(agent.window.trayIcon()->toolTip(), u"New version available for download"_s);
        Q_EMIT agent.window.trayIcon()->menu()->aboutToShow();
        QCOMPARE(agent.window.trayIcon()->menu()->defaultAction()->data().toInt(), int(TrayMenu::DownloadNewVersion));

        // A click offers the new version, once.
        agent.window.onTrayActivated(QSystemTrayIcon::Trigger);
        agent.window.onTrayActivated(QSystemTrayIcon::Trigger);
        QCOMPARE(agent.window.findChildren<NewVersionDialog*>().size(), 1);
        QVERIFY(!agent.window.isVisible());
    }

    void trayClicks()
    {
        // Needs no user and no sign-in: tray clicks work while signed out.
        Agent agent;
        agent.window.initialise(false);
        // A double click opens the user's page and never the window.
        agent.window.onTrayActivated(QSystemTrayIcon::Trigger);
        agent.window.onTrayActivated(QSystemTrayIcon::DoubleClick);
        QCOMPARE(agent.openedPages, QStringList { AgentSettings::instance().serviceUrl(QString()) });
        // Waiting past the double-click interval shows the first click was dropped because the
        // double click followed it, not merely delayed.
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        QVERIFY(!agent.window.isVisible());
        // A single click shows the window once the double-click time is over.
        agent.window.onTrayActivated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(agent.window.isVisible());
        QCOMPARE(agent.openedPages.size(), 1);
    }

    void pickerOpensInTheHomeFolderUncut()
    {
        addUser(u"ivy@example.org"_s);
        storeCredentials(u"ivy@example.org"_s, goodPassword, true);
        Agent agent({ 600000, 600000 });
        agent.window.initialise(false);
        agent.window.startSignIn();
        QTRY_VERIFY_WITH_TIMEOUT(signedIn(agent), 15000);
        // QPointer clears itself if the picker is deleted, so the checks below see null instead of
        // a dangling pointer.
        QPointer<FilePicker> picker;
        connect(&agent.window.grabCommands(), &GrabCommands::pickerOpened, this,
            [&picker](FilePicker* opened) { picker = opened; });
        agent.window.grabCommands().pickFiles(FilePicker::Kind::Files, [](const QString&) {});
        QVERIFY(picker);
        // A modal tip dialog may come before the picker. Accepting it lets the picker's own dialog
        // open.
        QTRY_VERIFY(picker->dialog() || qobject_cast<TipDialog*>(QApplication::activeModalWidget()));
        if (auto* tip = qobject_cast<TipDialog*>(QApplication::activeModalWidget()))
            tip->accept();
        QTRY_VERIFY(picker->dialog() && picker->dialog()->isVisible());
        QCOMPARE(picker->dialog()->directory().absolutePath(), QDir(QDir::homePath()).absolutePath());
        const QSize room = picker->dialog()->screen()->availableGeometry().size();
        // The picker must be at least 800 pixels wide, or 80% of the available width if that is
        // smaller. For example, on a 1280-wide screen 80% is 1024, so 800 is required; on a
        // 900-wide screen the minimum is 720.
        QVERIFY(picker->dialog()->width() >= std::min(800, room.width() * 8 / 10));
        picker->dialog()->reject();
    }

    void trayClickBringsUploadsBack()
    {
        Agent agent;
        agent.window.initialise(false);
        // A job with one item pointing nowhere, which is enough to build an UploadRun and its
        // ProgressWindow.
        UploadJob job(u"no-such-folder"_s, agent.session);
        job.addItem(u"/nowhere/a.txt"_s, QString(), u"<document n=\"a.txt\"/>"_s, false);
        UploadRun run(job);
        ProgressWindow progress(run, [] { return QString(); });
        progress.showMinimized();
        QTRY_VERIFY(progress.isMinimized());
        // A tray click shows the main window and also restores the minimised progress window.
        agent.window.onTrayActivated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(agent.window.isVisible());
        QTRY_VERIFY(!progress.isMinimized());
        QVERIFY(progress.isVisible());
    }

    void windowsOfTheHiddenWindowAreCentred()
    {
        addUser(u"hank@example.org"_s);
        storeCredentials(u"hank@example.org"_s, goodPassword, false);
        Agent agent({ 600000, 600000 });
        agent.window.initialise(false);
        // The main window stays hidden, yet the dialog it opens must still come up centred on the
        // screen.
        agent.window.openSignInDialog();
        SignInDialog* dialog = agent.window.signInDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QPoint middle = dialog->screen()->availableGeometry().center();
        // Allows the dialog's centre to sit up to 40 pixels off, counted as Manhattan distance, to
        // absorb window frames and panels.
        QTRY_VERIFY2((dialog->frameGeometry().center() - middle).manhattanLength() < 40,
            qPrintable(u"dialog at %1,%2"_s.arg(dialog->frameGeometry().center().x())
                           .arg(dialog->frameGeometry().center().y())));
        dialog->reject();
    }

    // Each row lists the activation reasons a tray area emits for one gesture. Two quick Triggers
    // count as a double click even without a DoubleClick reason, and a DoubleClick after two
    // Triggers still opens the page only once.
    void trayClicksOnEveryArea_data()
    {
        QTest::addColumn<QList<int>>("reported");
        QTest::addColumn<bool>("opensPage");
        const int click = QSystemTrayIcon::Trigger;
        const int twice = QSystemTrayIcon::DoubleClick;
        QTest::newRow("click") << QList { click } << false;
        QTest::newRow("two quick clicks, area on the bus") << QList { click, click } << true;
        QTest::newRow("double click, embedding area") << QList { click, click, twice } << true;
    }

    // What the area reports reaches the window through the icon: a double click opens the user's
    // page once and never the window, a click shows the window once the double-click time is over.
    void trayClicksOnEveryArea()
    {
        QFETCH(QList<int>, reported);
        QFETCH(bool, opensPage);
        Agent agent;
        agent.window.initialise(false);
        // The window's TrayIcon owns a QSystemTrayIcon child. Emitting that child's activated
        // signal stands for what the area reports.
        auto* areaIcon = agent.window.trayIcon()->findChild<QSystemTrayIcon*>();
        QVERIFY(areaIcon);
        for (const int reason : reported)
            Q_EMIT areaIcon->activated(QSystemTrayIcon::ActivationReason(reason));
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        QCOMPARE(agent.openedPages.size(), opensPage ? 1 : 0);
        // The window is visible exactly when no page was opened.
        QCOMPARE(agent.window.isVisible(), !opensPage);
    }

    // answer is a QMessageBox standard button. The no-upload row passes 0, which is never read
    // because no question appears.
    void exitAsksWhileUploading_data()
    {
        QTest::addColumn<bool>("uploading");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("exits");
        QTest::newRow("no upload") << false << 0 << true;
        QTest::newRow("upload, no") << true << int(QMessageBox::No) << false;
        QTest::newRow("upload, yes") << true << int(QMessageBox::Yes) << true;
    }

    void exitAsksWhileUploading()
    {
        QFETCH(bool, uploading);
        QFETCH(int, answer);
        QFETCH(bool, exits);
        Agent agent;
        agent.window.initialise(false);
        std::shared_ptr<FakeUpload::Control> upload;
        if (uploading)
            upload = addUpload(agent.session);

        agent.window.runCommand(TrayMenu::Exit);
        // Only a running upload makes the window ask. Without one it exits straight away.
        QCOMPARE(bool(agent.window.exitQuestion()), uploading);
        if (uploading) {
            QMessageBox* question = agent.window.exitQuestion();
            QCOMPARE(question->windowTitle(), u"Confirm Exit"_s);
            QCOMPARE(question->text(), u"Some files are still uploading. Are you sure you want to exit?"_s);
            question->button(QMessageBox::StandardButton(answer))->click();
        }
        // The wait followed by a second check after 50 ms proves quitRequested fired exactly once
        // and not again later.
        QTRY_COMPARE(agent.quit.size(), exits ? 1 : 0);
        QTest::qWait(50);
        QCOMPARE(agent.quit.size(), exits ? 1 : 0);
        QCOMPARE(agent.window.trayIcon()->isAdded(), !exits);
        // Exiting leaves the job in the session: the count stays 1 because the fake upload has not
        // ended.
        QCOMPARE(agent.session.uploadJobCount(), uploading ? 1 : 0);
        if (upload)
            upload->end();
    }

    void exitQuestionClosesWhenTheLastUploadEnds()
    {
        Agent agent({ 10, 60000 }); // the steady heartbeat is far away: the question looks by itself
        agent.window.initialise(false);
        const auto first = addUpload(agent.session);
        const auto second = addUpload(agent.session);
        agent.window.runCommand(TrayMenu::Exit);
        QVERIFY(agent.window.exitQuestion());
        QVERIFY(agent.window.exitQuestion()->isVisible());

        // Ending one of two uploads leaves the question open, since one upload still runs.
        first->end();
        QTRY_COMPARE(agent.session.uploadJobCount(), 1);
        QTest::qWait(300);
        QVERIFY(agent.window.exitQuestion());
        QCOMPARE(agent.quit.size(), 0);

        second->end();
        // The exit must come within 2 seconds, far under the 60-second steady beat, so the window
        // notices the last end without waiting for that heartbeat.
        QTRY_COMPARE_WITH_TIMEOUT(agent.quit.size(), 1, 2000);
        QTRY_VERIFY(!agent.window.exitQuestion());
        QVERIFY(!agent.window.trayIcon()->isAdded());
        QCOMPARE(agent.session.uploadJobCount(), 0);
        QTest::qWait(50);
        QCOMPARE(agent.quit.size(), 1);
    }

    void tipShowsUploadProgress()
    {
        Agent agent;
        agent.window.initialise(false);
        const auto upload = addUpload(agent.session);
        // The tip joins the sign-in state with the fake's progress: item 2 of 4, and 500 of 1000
        // bytes, which gives 50%.
        QTRY_COMPARE(agent.window.trayIcon()->toolTip(), u"Vistrel - Not Signed In - Uploading 2 of 4 (50%)"_s);
        upload->end();
        QTRY_COMPARE(agent.session.uploadJobCount(), 0);
        QTRY_COMPARE(agent.window.trayIcon()->toolTip(), u"Vistrel - Not Signed In"_s);
    }

    void cacheSweepWaitsForUploads()
    {
        QTemporaryDir cache;
        // old is backdated by 120 minutes below, while fresh keeps its creation time, so a sweep
        // removes only old.
        const QString old = cache.filePath(u"old.htm"_s);
        const QString fresh = cache.filePath(u"fresh.htm"_s);
        QFile(old).open(QIODevice::WriteOnly);
        QFile(fresh).open(QIODevice::WriteOnly);
        QVERIFY(ageFile(old, 120));
        // {1, 1} makes heartbeats as frequent as possible, so the probe count climbs quickly.
        Agent agent({ 1, 1 });
        // The cache folder and the upload are both set before initialise, so the first sweep
        // already finds an upload running.
        agent.window.setCacheFolder(cache.path());
        const auto upload = addUpload(agent.session);
        agent.window.initialise(false);

        // Each heartbeat looks at the upload once; two sweeps' worth of beats pass it by.
        QTRY_VERIFY_WITH_TIMEOUT(upload->probes > 2 * (AgentMainWindow::sweepTicks + 1), 20000);
        QVERIFY(QFile::exists(old));

        upload->end();
        // Once the upload ends, a later sweep deletes the backdated file and keeps the fresh one.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(old), 20000);
        QVERIFY(QFile::exists(fresh));
    }

    void signedOutGrabWaitsForTheSignIn_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("password"); // stored
        QTest::addColumn<int>("dialogAnswer"); // -1: no dialog, else the dialog's result
        QTest::addColumn<bool>("picked");
        QTest::newRow("automatic sign-in") << true << goodPassword << -1 << true;
        QTest::newRow("dialog, signed in") << false << goodPassword << int(QDialog::Accepted) << true;
        QTest::newRow("dialog, cancelled") << false << goodPassword << int(QDialog::Rejected) << false;
        QTest::newRow("wrong stored password, then signed in")
            << true << u"not the password"_s << int(QDialog::Accepted) << true;
    }

    void signedOutGrabWaitsForTheSignIn()
    {
        QFETCH(bool, automatic);
        QFETCH(QString, password);
        QFETCH(int, dialogAnswer);
        QFETCH(bool, picked);
        addUser(u"gina@example.org"_s);
        storeCredentials(u"gina@example.org"_s, password, automatic);
        Agent agent({ 600000, 600000 }); // the grab comes before any heartbeat
        agent.window.initialise(false);
        QPointer<FilePicker> picker;
        connect(&agent.window.grabCommands(), &GrabCommands::pickerOpened, this,
            [&picker](FilePicker* opened) { picker = opened; });
        std::optional<QString> answer;
        agent.window.grabCommands().pickFiles(
            FilePicker::Kind::Files, [&answer](const QString& error) { answer = error; });
        // The grab's callback has not fired; it is held until the sign-in resolves.
        QVERIFY(!answer); // waits for the sign-in it asked for

        // Rows with -1 never get a dialog and rely on automatic sign-in alone.
        if (dialogAnswer >= 0) {
            QTRY_VERIFY_WITH_TIMEOUT(agent.window.signInDialog(), 15000);
            QVERIFY(!answer);
            SignInDialog* dialog = agent.window.signInDialog();
            // The password is typed even in the cancelled row; rejecting the dialog discards it.
            control<QLineEdit>(dialog, SignInDialog::PasswordBox)->setText(goodPassword);
            if (dialogAnswer == QDialog::Accepted)
                dialog->accept();
            else
                dialog->reject();
        }
        if (!picked) {
            QTRY_VERIFY(answer);
            // A cancelled sign-in ends the grab with an error text containing "cancelled", and no
            // picker is opened.
            QVERIFY2(answer->contains(u"cancelled"_s), qPrintable(*answer));
            QVERIFY(!picker);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(picker, 15000);
        QVERIFY(agent.session.isSignedIn());
        QVERIFY(!answer);
        QTRY_VERIFY(picker->dialog() || qobject_cast<TipDialog*>(QApplication::activeModalWidget()));
        if (auto* tip = qobject_cast<TipDialog*>(QApplication::activeModalWidget()))
            tip->accept();
        QTRY_VERIFY(picker->dialog());
        picker->dialog()->reject();
        // Dismissing the picker answers the grab with an empty string rather than an error text.
        QTRY_COMPARE(answer, std::optional<QString>(QString()));
    }
};

// QTEST_MAIN creates the application object the widget tests need and runs every private slot as a
// test.
QTEST_MAIN(TestAgentMainWindow)
#include "tst_agentmainwindow.moc"
