// The agent program as the desktop sees it: one per session bus, shown by a second start,
// registered for activation and log-in, ended by QZ_CloseGateway or by its session going away.
#include "agenttestenvironment.h"
#include "bus/agentbus.h"
#include "connectivity/networkconnectivity.h"
#include "core/settingsstore.h"
#include "dbus/agentbuscontract.h"
#include "localserviceprocess.h"
#include "service/credentials.h"
#include "settings/settingshive.h"
#include "ui/componentregistry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "systemtraystub.h"

// Xlib last: its macros would clash with the headers above.
#include "shownwindows.h"

using namespace Qt::StringLiterals;

namespace {

// One limit for the agent to start, to hand over and to end.
constexpr int startTimeoutMs = 15000;

// VISTREL_BIN_DIR must name the folder of the built program. initTestCase checks that the file
// there is executable.
QString agentProgram() { return qEnvironmentVariable("VISTREL_BIN_DIR") + u"/deskagent"_s; }

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

// The agent holds this name on the session bus while it runs, so owning it stands for a running
// agent.
bool nameOwned() { return bus().interface()->isServiceRegistered(AgentBus::serviceName()); }

// Compared with a QProcess pid to tell which agent holds the name.
uint nameOwnerPid() { return bus().interface()->servicePid(AgentBus::serviceName()).value(); }

void sendCloseGateway(const QString& path)
{
    // Sent as a broadcast signal from the given object path, not as a method call.
    // closeGatewayFromAnyPath checks that any path works.
    bus().send(QDBusMessage::createSignal(path, AgentBusContract::closeSignalInterface, AgentBusContract::closeSignal));
}

// True when a mapped top-level window of the process carries the agent's caption.
bool agentWindowShown(qint64 pid)
{
    // Matches on both the owning process and the exact caption, so another program's window with
    // the same title does not count.
    const QList<ShownWindow> windows = shownWindows();
    return std::any_of(windows.cbegin(), windows.cend(),
        [pid](const ShownWindow& window) { return window.pid == long(pid) && window.name == u"Vistrel"; });
}

// An agent started for a test, ended with it.
class AgentProcess {
public:
    explicit AgentProcess(const QProcessEnvironment& environment, const QStringList& arguments = {})
    {
        m_process.setProcessEnvironment(environment);
        // The agent's output and errors go straight to the test's own, so they show in the test
        // log.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // Starting does not wait. Tests wait for the bus name instead.
        m_process.start(agentProgram(), arguments);
    }
    // terminate, then kill after 5 s, so an agent left by a failed test does not hold the bus name
    // for the next one.
    ~AgentProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess& process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

// Runs the agent to its end: exit code, or -1 when it did not end normally.
int runAgent(const QProcessEnvironment& environment, const QStringList& arguments, const QByteArray& input = {})
{
    // Blocks until the program ends or the limit passes. input goes to its standard input, which
    // is how --store-credentials gets the password.
    return AgentTestEnvironment::runProgram(agentProgram(), arguments, environment, startTimeoutMs, input);
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAgentProcess : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folders;
    // Built once in initTestCase and copied by each test that changes a variable.
    QProcessEnvironment m_environment;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        QVERIFY(QFileInfo(agentProgram()).isExecutable());
        QVERIFY(bus().isConnected());
        // An agent already on the bus would take every start meant for the agents of this test.
        QVERIFY2(!nameOwned(), "another agent runs on this bus");
        // The agents of this test keep their settings to themselves, with an account stored: a first
        // start would show the welcome window.
        m_environment = AgentTestEnvironment::useOwnSettings(m_folders);
        QVERIFY(SettingsStore::writeSettingText(
            SettingsStore::rootKey(), Credentials::emailValueName(), u"ann@example.org"_s));
    }

    void firstStartShowsTheWelcomeWindow()
    {
        QTemporaryDir fresh;
        QProcessEnvironment environment = m_environment;
        // A new config folder holds no stored account, so this start counts as a first start.
        environment.insert(u"XDG_CONFIG_HOME"_s, fresh.filePath(u"config"_s));
        AgentProcess agent(environment);
        QTRY_VERIFY_WITH_TIMEOUT(nameOwned(), startTimeoutMs);
        QTRY_VERIFY(agentWindowShown(agent.pid()));
        sendCloseGateway(u"/"_s);
        QVERIFY(agent.process().waitForFinished(startTimeoutMs));
    }

    // Runs after each test and waits until the name is released, so the next test's agent can take
    // it.
    void cleanup() { QTRY_VERIFY(!nameOwned()); }

    void secondStart_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("shown");
        QTest::newRow("tray, -show") << true << u"-show"_s << true;
        QTest::newRow("tray, plain") << true << QString() << false;
        QTest::newRow("no tray, -show") << false << u"-show"_s << true;
        QTest::newRow("no tray, plain") << false << QString() << false;
    }

    void secondStart()
    {
        QFETCH(bool, tray);
        QFETCH(QString, argument);
        QFETCH(bool, shown);
        std::unique_ptr<SystemTrayStub> notificationArea;
        if (tray) {
            notificationArea = std::make_unique<SystemTrayStub>();
            QVERIFY(notificationArea->isOwner());
        }
        AgentProcess first(m_environment);
        QTRY_VERIFY_WITH_TIMEOUT(nameOwned(), startTimeoutMs);
        // The first agent is the one that owns the name.
        QCOMPARE(qint64(nameOwnerPid()), first.pid());
        // Qt may ask again to be docked while nothing embeds the icon: count icons, not requests.
        const auto dockedIcons = [&] {
            const auto requests = notificationArea->dockRequests();
            // Counts distinct window ids among the requests.
            return QSet<unsigned long>(requests.cbegin(), requests.cend()).size();
        };
        if (tray)
            QTRY_COMPARE(dockedIcons(), 1);
        QVERIFY(!agentWindowShown(first.pid()));

        const QStringList arguments = argument.isEmpty() ? QStringList() : QStringList { argument };
        // The second start hands over to the first and exits with 0. The first keeps running and
        // keeps the name.
        QCOMPARE(runAgent(m_environment, arguments), 0);
        QVERIFY(first.isRunning());
        QCOMPARE(qint64(nameOwnerPid()), first.pid());
        if (shown) {
            QTRY_VERIFY(agentWindowShown(first.pid()));
        } else {
            // Proving that no window appears needs a fixed wait. 300 ms gives the first agent time
            // to show one.
            QTest::qWait(300);
            QVERIFY(!agentWindowShown(first.pid()));
        }
        if (tray)
            QCOMPARE(dockedIcons(), 1); // the second added no icon

        sendCloseGateway(u"/"_s);
        QVERIFY(first.process().waitForFinished(startTimeoutMs));
        QCOMPARE(first.process().exitCode(), 0);
    }

    void welcomePageOpensEvenWhenAnAgentRuns()
    {
        // A desktop without a default browser whose opener only writes down what it was given.
        QTemporaryDir tools;
        const QString record = tools.filePath(u"opened"_s);
        // Writes a shell script under the given name and makes it executable by its owner.
        const auto tool = [&](const QString& name, const QByteArray& script) {
            QFile file(tools.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n" + script) > 0
                && file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        };
        // Failing here means no default browser can be found.
        QVERIFY(tool(u"xdg-settings"_s, "exit 1\n"));
        // Appends each argument it gets to the record file, one per line.
        QVERIFY(tool(u"xdg-open"_s, "printf '%s\\n' \"$@\" >> '" + QFile::encodeName(record) + "'\n"));
        QProcessEnvironment environment = m_environment;
        environment.insert(u"PATH"_s, tools.path());

        AgentProcess first(m_environment);
        QTRY_VERIFY_WITH_TIMEOUT(nameOwned(), startTimeoutMs);
        QCOMPARE(runAgent(environment, { u"-welcome"_s }), 0);
        QTRY_VERIFY(fileText(record).contains("help/page1.jsp"));
        QCOMPARE(qint64(nameOwnerPid()), first.pid());
        sendCloseGateway(u"/"_s);
        QVERIFY(first.process().waitForFinished(startTimeoutMs));
    }

    void closeGatewayFromAnyPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("root") << u"/"_s;
        QTest::newRow("any object") << u"/org/example/Tool"_s;
    }

    void closeGatewayFromAnyPath()
    {
        QFETCH(QString, path);
        AgentProcess agent(m_environment);
        QTRY_VERIFY_WITH_TIMEOUT(nameOwned(), startTimeoutMs);
        sendCloseGateway(path);
        QVERIFY(agent.process().waitForFinished(startTimeoutMs));
        QCOMPARE(agent.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(agent.process().exitCode(), 0);
    }

    void endsWithItsSessionBus()
    {
        // A bus of its own, so ending it touches nothing else.
        QProcess daemon;
        // --print-address writes the new bus's address as the first line of output.
        daemon.start(u"dbus-daemon"_s, { u"--session"_s, u"--nofork"_s, u"--print-address"_s });
        QVERIFY(daemon.waitForStarted());
        QTRY_VERIFY(daemon.canReadLine());
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        QProcessEnvironment environment = m_environment;
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, address);
        AgentProcess agent(environment);
        // A named connection to the private bus, dropped again before the daemon is stopped.
        QDBusConnection privateBus = QDBusConnection::connectToBus(address, u"private"_s);
        QTRY_VERIFY_WITH_TIMEOUT(privateBus.interface()->isServiceRegistered(AgentBus::serviceName()), startTimeoutMs);
        QDBusConnection::disconnectFromBus(u"private"_s);
        daemon.terminate();
        QVERIFY(daemon.waitForFinished());
        // Once its bus is gone, the agent must end by itself with exit code 0.
        QVERIFY(agent.process().waitForFinished(startTimeoutMs));
        QCOMPARE(agent.process().exitCode(), 0);
    }

    void registrationFiles()
    {
        QTemporaryDir home;
        QProcessEnvironment environment = m_environment;
        environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        // Redirects the registry of component classes to a file inside the test folder.
        const QString classesFile = home.filePath(u"classes.conf"_s);
        environment.insert(u"VISTREL_CLASSES_CONF"_s, classesFile);
        const QString serviceFile = home.filePath(u"data/dbus-1/services/deskagent.PollingClient.service"_s);
        const QString autostart = home.filePath(u"config/autostart/vistrel.desktop"_s);
        // Compared in resolved form, the way the registration files are expected to hold it.
        const QByteArray program = QFileInfo(agentProgram()).canonicalFilePath().toUtf8();

        QCOMPARE(runAgent(environment, { u"/RegServer"_s }), 0);
        // The service file single-quotes the path; the autostart entry holds it bare.
        QCOMPARE(fileText(serviceFile), "[D-BUS Service]\nName=deskagent.PollingClient\nExec='" + program + "'\n");
        QVERIFY(fileText(autostart).contains("\nExec=" + program + '\n'));
        // Registration exits without taking the bus name.
        QVERIFY(!nameOwned());
        // The item details control beside the agent is entered with and without its version.
        const QString itemsheet
            = QFileInfo(QFileInfo(agentProgram()).dir(), u"../lib/vistrel/libitemsheet.so"_s).canonicalFilePath();
        QVERIFY(!itemsheet.isEmpty());
        const auto registered = [&] {
            // The look-up runs in the test process, so the variable is pointed at the test file
            // only for it and then set back.
            const QByteArray before = qgetenv("VISTREL_CLASSES_CONF");
            qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(classesFile));
            const QStringList libraries { ComponentRegistry::libraryFor(u"itemsheet.ShareFileUI"_s).value_or(QString()),
                ComponentRegistry::libraryFor(u"itemsheet.ShareFileUI.1"_s).value_or(QString()) };
            qputenv("VISTREL_CLASSES_CONF", before);
            return libraries;
        };
        // The plain class name and the one with a version both lead to the same library.
        QCOMPARE(registered(), QStringList(2, itemsheet));
        // So is the HTML editor.
        const QString markupdesk
            = QFileInfo(QFileInfo(agentProgram()).dir(), u"../lib/vistrel/libmarkupdesk.so"_s).canonicalFilePath();
        QVERIFY(!markupdesk.isEmpty());
        const QByteArray before = qgetenv("VISTREL_CLASSES_CONF");
        qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(classesFile));
        const auto editorLibrary = ComponentRegistry::libraryFor(u"QZHTMLEditor"_s);
        qputenv("VISTREL_CLASSES_CONF", before);
        QCOMPARE(editorLibrary.value_or(QString()), markupdesk);

        QCOMPARE(runAgent(environment, { u"-UnregServer"_s }), 0);
        QVERIFY(!QFile::exists(serviceFile));
        QVERIFY(!QFile::exists(autostart));
        // After unregistering, both names lead to no library.
        QCOMPARE(registered(), QStringList(2, QString()));
    }

    void registeredAgentIsStartedByTheBus()
    {
        // Needs the session's own data folder, which the bus reads its activation files from.
        const QString root = qEnvironmentVariable("VISTREL_TEST_ENV_ROOT");
        if (root.isEmpty() || !qEnvironmentVariable("XDG_DATA_HOME").startsWith(root))
            QSKIP("only inside the throw-away test session");
        QProcessEnvironment environment = m_environment;
        environment.insert(u"XDG_DATA_HOME"_s, qEnvironmentVariable("XDG_DATA_HOME"));
        QCOMPARE(runAgent(environment, { u"-RegServer"_s }), 0);

        // Asks the bus to activate the name. The bus starts the program named in the service file
        // written above.
        const QDBusReply<void> started = bus().interface()->startService(AgentBus::serviceName());
        QVERIFY2(started.isValid(), qPrintable(started.error().message()));
        QTRY_VERIFY_WITH_TIMEOUT(nameOwned(), startTimeoutMs);
        // /proc/<pid>/exe resolves to the running binary, showing that the bus started this agent.
        const QString exe = QFileInfo(u"/proc/%1/exe"_s.arg(nameOwnerPid())).canonicalFilePath();
        QCOMPARE(exe, QFileInfo(agentProgram()).canonicalFilePath());

        sendCloseGateway(u"/"_s);
        // Waits until the name is gone, so unregistering does not race with the agent still
        // running.
        QTRY_VERIFY_WITH_TIMEOUT(!nameOwned(), startTimeoutMs);
        QCOMPARE(runAgent(environment, { u"-UnregServer"_s }), 0);
    }

    void storeCredentials()
    {
        // The password arrives on standard input with a newline. It is stored without the newline,
        // with the space kept.
        QCOMPARE(runAgent(m_environment, { u"--store-credentials"_s, u"ann@example.org"_s }, "pass word\n"), 0);
        Credentials stored;
        QVERIFY(stored.load());
        QCOMPARE(stored.email(), u"ann@example.org"_s);
        QCOMPARE(stored.password(), u"pass word"_s);
        QVERIFY(stored.autoLogin());
        QVERIFY(stored.autoLoginArmed());
    }

    void storeCredentialsNeedsAPassword()
    {
        // Removes the user settings file, so an address left by an earlier test cannot pass the
        // check below.
        QFile::remove(SettingsHive::filePath(SettingsHive::Hive::User));
        // Empty input means no password, which the program answers with exit code 2 and stores
        // nothing.
        QCOMPARE(runAgent(m_environment, { u"--store-credentials"_s, u"ann@example.org"_s }, ""), 2);
        QVERIFY(SettingsStore::readSettingText(SettingsStore::rootKey(), Credentials::emailValueName()).isEmpty());
    }

    void storedCredentialsSignTheAgentIn()
    {
        if (!NetworkConnectivity().isOnline())
            QSKIP("this computer has no way out, so the agent stays signed out");
        LocalServiceProcess service;
        QVERIFY2(service.isRunning(), qPrintable(service.startError()));
        QVERIFY(service.addUser(u"ann@example.org"_s, u"pass word"_s));
        QVERIFY(AgentTestEnvironment::pointAt(service));
        QCOMPARE(runAgent(m_environment, { u"--store-credentials"_s, u"ann@example.org"_s }, "pass word\n"), 0);

        // Signing in shows on the bus: NewData when it starts and again when it is done.
        QSignalSpy newData(this, SIGNAL(newData()));
        // The bus signal is relayed into this object's own newData signal, so QSignalSpy can count
        // it.
        QVERIFY(bus().connect(QString(), AgentBusContract::factoryPath, AgentBusContract::factoryInterface,
            AgentBusContract::newDataSignal, this, SIGNAL(newData())));
        AgentProcess agent(m_environment);
        QTRY_VERIFY_WITH_TIMEOUT(newData.size() >= 2, startTimeoutMs);
        // Disconnects before the agent ends, so no later signal reaches the spy.
        bus().disconnect(QString(), AgentBusContract::factoryPath, AgentBusContract::factoryInterface,
            AgentBusContract::newDataSignal, this, SIGNAL(newData()));
        sendCloseGateway(u"/"_s);
        QVERIFY(agent.process().waitForFinished(startTimeoutMs));
    }

Q_SIGNALS:
    // Exists only to relay the agent's NewData bus signal to the spy.
    void newData();
};

QTEST_MAIN(TestAgentProcess)
#include "tst_agentprocess.moc"
