// How the agent starts when a client's first call starts it: the calls that came with the start wait
// for the stored credentials, and a bus that knows of no display still gets an agent that answers.
#include "agenttestenvironment.h"
#include "connectivity/networkconnectivity.h"
#include "core/settingsstore.h"
#include "dbus/agentbuscontract.h"
#include "localserviceprocess.h"
#include "service/credentials.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

// Xlib last: its macros would clash with the headers above.
#include "shownwindows.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 20000;
constexpr int programTimeoutMs = 120000;
const QString agentName = AgentBusContract::serviceName;
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;

QString agentProgram() { return qEnvironmentVariable("VISTREL_BIN_DIR") + u"/deskagent"_s; }

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

bool agentRuns() { return bus().interface()->isServiceRegistered(agentName); }

QDBusMessage instanceCall(const QString& path, const QString& member, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(agentName, path, AgentBusContract::instanceInterface, member);
    call.setArguments(arguments);
    return call;
}

QDBusMessage createInstanceCall()
{
    return QDBusMessage::createMethodCall(agentName, AgentBusContract::factoryPath, AgentBusContract::factoryInterface,
        AgentBusContract::createInstanceMember);
}

QDBusMessage call(const QDBusMessage& message) { return bus().call(message, QDBus::Block, 60000); }

QString textOf(const QString& path, const QString& member)
{
    return call(instanceCall(path, member)).arguments().value(1).toString();
}

int isLoggedIn(const QString& path) { return call(instanceCall(path, u"IsLoggedIn"_s)).arguments().value(1).toInt(); }

void stopAgent()
{
    if (!agentRuns())
        return;
    bus().send(
        QDBusMessage::createSignal(u"/"_s, AgentBusContract::closeSignalInterface, AgentBusContract::closeSignal));
    QTRY_VERIFY_WITH_TIMEOUT(!agentRuns(), startTimeoutMs);
}

// The names of the viewable top-level windows on the X display.
QStringList shownWindowNames()
{
    QStringList names;
    for (const ShownWindow& window : shownWindows())
        names << window.name;
    return names;
}

} // namespace

class TestAgentStartup : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    QTemporaryDir m_folders;
    const QProcessEnvironment m_sessionEnvironment = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment m_environment;

    int runAgent(const QStringList& arguments, const QByteArray& input = {})
    {
        return AgentTestEnvironment::runProgram(agentProgram(), arguments, m_environment, programTimeoutMs, input);
    }

    static QProcessEnvironment withoutDisplay(QProcessEnvironment environment)
    {
        for (const QString& name : { u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s })
            environment.remove(name);
        return environment;
    }

    // Stored credentials, with the automatic sign-in on or off.
    void storeCredentials(bool automatic)
    {
        QCOMPARE(runAgent({ u"--store-credentials"_s, ann }, password.toUtf8() + '\n'), 0);
        if (!automatic)
            QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), Credentials::autoLoginValueName(), 0));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = AgentTestEnvironment::activationUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(!agentRuns(), "another agent runs on this bus");
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(ann, password));
        m_environment = AgentTestEnvironment::useOwnSettings(m_folders);
        QVERIFY(AgentTestEnvironment::pointAt(m_service));
        QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"Upload_AutoClose"_s, 1));
        QCOMPARE(runAgent({ u"/RegServer"_s }), 0);
    }

    void cleanup() { stopAgent(); }

    void cleanupTestCase()
    {
        stopAgent();
        runAgent({ u"/UnregServer"_s });
        AgentTestEnvironment::setActivationEnvironment(bus(), m_sessionEnvironment);
    }

    void loginAtOnceSignsIn()
    {
        storeCredentials(true);
        QVERIFY(AgentTestEnvironment::setActivationEnvironment(bus(), m_environment));
        QVERIFY(!agentRuns());

        // The first call starts the agent; the sign-in is asked for the moment it answers.
        const QDBusMessage created = call(createInstanceCall());
        QVERIFY2(created.type() == QDBusMessage::ReplyMessage, qPrintable(created.errorMessage()));
        const QString path = created.arguments().value(0).value<QDBusObjectPath>().path();
        QCOMPARE(AgentTestEnvironment::resultOf(call(instanceCall(path, u"Login"_s, { -1 }))), AgentBusContract::Done);
        QTRY_COMPARE_WITH_TIMEOUT(isLoggedIn(path), AgentBusContract::flagTrue, startTimeoutMs);
        QVERIFY(!shownWindowNames().contains(u"Sign In to your Vistrel account"_s));
    }

    void grabAtOnceWaitsForTheAutomaticSignIn()
    {
        storeCredentials(true);
        QVERIFY(AgentTestEnvironment::setActivationEnvironment(bus(), m_environment));
        QVERIFY(!agentRuns());
        QFile file(m_folders.filePath(u"capture.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("grabbed at start\n") > 0);
        file.close();

        // The client that starts the agent grabs at once, while the agent has not signed in yet.
        const QDBusMessage created = call(createInstanceCall());
        QVERIFY2(created.type() == QDBusMessage::ReplyMessage, qPrintable(created.errorMessage()));
        const QString path = created.arguments().value(0).value<QDBusObjectPath>().path();
        const QDBusMessage grabbed
            = call(instanceCall(path, u"GrabFile"_s, { file.fileName(), QString(), u"capture"_s }));
        QVERIFY2(AgentTestEnvironment::resultOf(grabbed) == AgentBusContract::Done,
            qPrintable(textOf(path, u"LastErrorMessage"_s)));
        QCOMPARE(isLoggedIn(path), AgentBusContract::flagTrue);
        const auto uploadWindowShown = [] {
            const QStringList names = shownWindowNames();
            return std::any_of(
                names.cbegin(), names.cend(), [](const QString& name) { return name.startsWith(u"Upload File"_s); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(uploadWindowShown(), startTimeoutMs);
    }

    void headlessAgentServesTheBus_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("signs in by itself") << true;
        QTest::newRow("would need the sign-in window") << false;
    }

    void headlessAgentServesTheBus()
    {
        QFETCH(bool, automatic);
        storeCredentials(automatic);
        QProcessEnvironment headless = m_environment;
        for (const QString& name : { u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s })
            headless.insert(name, QString());
        QVERIFY(AgentTestEnvironment::setActivationEnvironment(bus(), headless));

        const QDBusMessage created = call(createInstanceCall());
        QVERIFY2(created.type() == QDBusMessage::ReplyMessage, qPrintable(created.errorName()));
        const QString path = created.arguments().value(0).value<QDBusObjectPath>().path();
        QCOMPARE(AgentTestEnvironment::resultOf(call(instanceCall(path, u"Ping"_s))), AgentBusContract::Done);

        if (!automatic) {
            QCOMPARE(
                AgentTestEnvironment::resultOf(call(instanceCall(path, u"Login"_s, { -1 }))), AgentBusContract::Failed);
            QVERIFY(textOf(path, u"LastErrorMessage"_s).contains(u"without a display"_s));
            QCOMPARE(AgentTestEnvironment::resultOf(call(instanceCall(path, u"GrabNote"_s))), AgentBusContract::Failed);
            QVERIFY(textOf(path, u"LastErrorMessage"_s).contains(u"sign-in window"_s));
            QCOMPARE(isLoggedIn(path), 0);
            return;
        }
        QCOMPARE(AgentTestEnvironment::resultOf(call(instanceCall(path, u"Login"_s, { -1 }))), AgentBusContract::Done);
        QTRY_COMPARE_WITH_TIMEOUT(isLoggedIn(path), AgentBusContract::flagTrue, startTimeoutMs);

        // An upload runs without anybody to watch it.
        QTemporaryDir source;
        QFile file(source.filePath(u"notes.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("headless\n") == 9);
        file.close();
        QByteArray output;
        const QString script = qEnvironmentVariable("VISTREL_SOURCE_DIR") + u"/scripts/upload-folder.py"_s;
        QCOMPARE(AgentTestEnvironment::runProgram(u"/usr/bin/python3"_s,
                     { script, u"--name"_s, u"Headless"_s, u"--wait"_s, u"60"_s, source.path() }, m_environment,
                     programTimeoutMs, {}, &output),
            0);
        const QRegularExpressionMatch match
            = QRegularExpression(u"/webfolder/([^/?]+)"_s).match(QString::fromUtf8(output));
        QVERIFY2(match.hasMatch(), output.constData());
        const QString folder = match.captured(1);
        const QString page
            = call(instanceCall(path, u"ServiceFolderURL"_s, { folder })).arguments().value(1).toString();
        const QString token = QUrlQuery(QUrl(page)).queryItemValue(u"token"_s);
        QCOMPARE(m_service.folderFiles(folder, token).values(), QList<QByteArray> { "headless\n" });
    }

    void headlessStartSaysWhy()
    {
        QProcess agent;
        agent.setProcessEnvironment(withoutDisplay(m_environment));
        agent.start(agentProgram(), {});
        QVERIFY(agent.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(agentRuns(), startTimeoutMs);
        const QDBusMessage created = call(createInstanceCall());
        const QString path = created.arguments().value(0).value<QDBusObjectPath>().path();
        QCOMPARE(AgentTestEnvironment::resultOf(call(instanceCall(path, u"Ping"_s))), AgentBusContract::Done);
        stopAgent();
        QTRY_COMPARE_WITH_TIMEOUT(agent.state(), QProcess::NotRunning, startTimeoutMs);
        QCOMPARE(agent.exitStatus(), QProcess::NormalExit);
        QCOMPARE(agent.exitCode(), 0);
        const QString errors = QString::fromLocal8Bit(agent.readAllStandardError());
        QVERIFY2(errors.contains(u"no display found"_s), qPrintable(errors));
    }
};

QTEST_MAIN(TestAgentStartup)
#include "tst_agentstartup.moc"
