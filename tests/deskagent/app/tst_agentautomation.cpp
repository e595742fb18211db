// The agent as other programs reach it on the session bus: started on first use through its
// activation file, one instance per client, the shared session, bad input, and an upload driven by
// a client written with another D-Bus library.
#include "agenttestenvironment.h"
#include "connectivity/networkconnectivity.h"
#include "core/folderrecord.h"
#include "core/settingsstore.h"
#include "dbus/agentbuscontract.h"
#include "dbus/agentconnection.h"
#include "localserviceprocess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// startTimeoutMs bounds waits for the agent to appear on or leave the bus and to log in;
// programTimeoutMs bounds whole program runs and the calls held up by a stopped service.
constexpr int startTimeoutMs = 20000;
constexpr int programTimeoutMs = 120000;
const QString agentName = AgentBusContract::serviceName;
const QString instanceInterface = AgentBusContract::instanceInterface;
const QString lifeInterface = AgentBusContract::instanceLifeInterface;
// The account, a password containing a space, and the notice that initTestCase has the admin set
// and instancesShareOneSession reads back.
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;
const QString notice = u"Maintenance tonight"_s;

// Empty when the variable is unset, which turns every program path built from it into a path under
// the root folder.
QString binFolder() { return qEnvironmentVariable("VISTREL_BIN_DIR"); }

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

// The agent counts as running whenever its well-known name has an owner on the session bus.
bool agentRuns() { return bus().interface()->isServiceRegistered(agentName); }

// Blocks for up to 60 s and hands back whatever comes, reply or error, so each test can check the
// error name or message type itself.
QDBusMessage callOn(const QDBusConnection& connection, const QString& path, const QString& member,
    const QVariantList& arguments = {}, const QString& interface = instanceInterface)
{
    QDBusMessage call = QDBusMessage::createMethodCall(agentName, path, interface, member);
    call.setArguments(arguments);
    return connection.call(call, QDBus::Block, 60000);
}

// The instance is created on the given connection, and only that connection may use it afterwards;
// an error reply gives an empty path.
QString createInstance(const QDBusConnection& connection)
{
    const QDBusMessage reply = callOn(connection, AgentBusContract::factoryPath, AgentBusContract::createInstanceMember,
        {}, AgentBusContract::factoryInterface);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).value<QDBusObjectPath>().path()
                                                      : QString();
}

// A broadcast from path "/" that tells the agent to close; callers then wait until its bus name is
// gone.
QDBusMessage closeSignal()
{
    return QDBusMessage::createSignal(u"/"_s, AgentBusContract::closeSignalInterface, AgentBusContract::closeSignal);
}

// The local service this test started: its one child process that runs the service's program.
pid_t servicePid()
{
    // Both paths are made canonical because /proc/<pid>/exe resolves symlinks, so a link to the
    // program still matches.
    const QString program = QFileInfo(LocalServiceProcess::programPath()).canonicalFilePath();
    // A child is listed only under the thread that started it, so every thread of this process is
    // scanned.
    const QStringList tasks = QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile children(u"/proc/self/task/%1/children"_s.arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        // The children file holds space-separated pids; an empty token yields /proc//exe, which
        // never matches the program.
        for (const QByteArray& child : children.readAll().split(' ')) {
            if (QFileInfo(u"/proc/%1/exe"_s.arg(QString::fromLatin1(child.trimmed()))).canonicalFilePath() == program)
                return pid_t(child.trimmed().toInt());
        }
    }
    // 0 when no child runs the program; callers must check this before sending it a signal.
    return 0;
}

// Whether a connection to `port` on this machine is open (the kernel accepts it even while the
// service is stopped).
bool connectionOpenTo(int port)
{
    // Only IPv4 sockets appear in this table.
    QFile table(u"/proc/net/tcp"_s);
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The kernel writes ports as four uppercase hex digits: port 8080 becomes ":1F90" and port 80
    // becomes ":0050".
    const QByteArray remote = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // After simplified, field 2 is the remote address:port and field 3 the state, where 01
        // means established, so this matches a socket connected to the port.
        if (fields.size() > 3 && fields[2].endsWith(remote) && fields[3] == "01")
            return true;
    }
    return false;
}

} // namespace

class TestAgentAutomation : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    // Holds the settings of this test, and is removed with the test object.
    QTemporaryDir m_folders;
    // Taken at construction so that cleanupTestCase can give the bus back the session's own
    // activation environment.
    const QProcessEnvironment m_sessionEnvironment = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment m_environment;

    // Runs the agent built in the bin folder with this test's settings and returns its exit code;
    // input is written to its standard input.
    int runAgent(const QStringList& arguments, const QByteArray& input = {})
    {
        return AgentTestEnvironment::runProgram(
            binFolder() + u"/deskagent"_s, arguments, m_environment, programTimeoutMs, input);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = AgentTestEnvironment::activationUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // A running agent would answer instead of one started by activation with this test's
        // settings.
        QVERIFY2(!agentRuns(), "another agent runs on this bus");
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(ann, password));
        // Per-user notice; the trailing empty argument is passed as is.
        QVERIFY(m_service.runAdmin({ u"--set-notice"_s, ann, notice, QString() }));

        // Settings of this test only, for it and for the agent the bus starts.
        m_environment = AgentTestEnvironment::useOwnSettings(m_folders);
        QVERIFY(AgentTestEnvironment::pointAt(m_service));
        // The progress window goes away by itself once everything is uploaded.
        QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"Upload_AutoClose"_s, 1));
        // The password is read from standard input, ended by a newline.
        QCOMPARE(runAgent({ u"--store-credentials"_s, ann }, password.toUtf8() + '\n'), 0);
        // Activation must get the test environment before the bus starts any agent, or that agent
        // would read the session's settings.
        QVERIFY(AgentTestEnvironment::setActivationEnvironment(bus(), m_environment));
        // Installs the activation file; cleanupTestCase removes it with /UnregServer.
        QCOMPARE(runAgent({ u"/RegServer"_s }), 0);
    }

    void cleanupTestCase()
    {
        if (agentRuns()) {
            bus().send(closeSignal());
            // Waits for the agent to leave before unregistering, so no agent outlives the test.
            QTRY_VERIFY_WITH_TIMEOUT(!agentRuns(), startTimeoutMs);
        }
        runAgent({ u"/UnregServer"_s });
        AgentTestEnvironment::setActivationEnvironment(bus(), m_sessionEnvironment);
    }

    void firstUseStartsTheAgent()
    {
        // With no agent running, this first call makes the bus start one from the activation file.
        AgentConnection connection;
        QVERIFY(connection.create());
        QVERIFY(agentRuns());
        // The pid the bus reports for the name must be the built agent, not some other owner.
        const uint pid = bus().interface()->servicePid(agentName).value();
        QCOMPARE(QFileInfo(u"/proc/%1/exe"_s.arg(pid)).canonicalFilePath(),
            QFileInfo(binFolder() + u"/deskagent"_s).canonicalFilePath());
        QVERIFY(connection.ping());
    }

    void instancesShareOneSession()
    {
        AgentConnection first;
        AgentConnection second;
        // Only the first client's login is awaited; the second and the raw instance rely on the
        // same agent session.
        QTRY_VERIFY_WITH_TIMEOUT(first.isLoggedIn(), startTimeoutMs);
        const QString path = createInstance(bus());
        // The reply holds a result code and then the flag.
        QCOMPARE(callOn(bus(), path, u"IsLoggedIn"_s).arguments(),
            QVariantList({ AgentBusContract::Done, AgentBusContract::flagTrue }));

        QString firstText;
        QString secondText;
        QVERIFY(first.messageText(firstText));
        QVERIFY(second.messageText(secondText));
        QCOMPARE(firstText, notice);
        QCOMPARE(secondText, notice);

        QString members;
        // A failing call on the first client sets an error there only; the second client's query
        // succeeds with empty text, so errors are kept per instance.
        QVERIFY(!first.getMembers(u"no-such-folder"_s, members));
        QVERIFY(!first.lastError().isEmpty());
        QString secondError = u"untouched"_s;
        QVERIFY(second.lastErrorMessage(secondError));
        QCOMPARE(secondError, QString());
        QCOMPARE(
            callOn(bus(), path, AgentBusContract::releaseMember, {}, lifeInterface).type(), QDBusMessage::ReplyMessage);
    }

    void instanceEndsWithItsClient_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("released") << true;
        QTest::newRow("client left the bus") << false;
    }

    void instanceEndsWithItsClient()
    {
        QFETCH(bool, released);
        // arg(bool) gives "client-1" or "client-0", one connection name per row.
        const QString name = u"client-%1"_s.arg(released);
        QString path;
        {
            // The connection is scoped so this copy is gone before disconnectFromBus; without a
            // release, the agent must see the client leave the bus.
            QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            path = createInstance(client);
            QVERIFY(!path.isEmpty());
            QCOMPARE(AgentTestEnvironment::resultOf(callOn(client, path, u"Ping"_s)), AgentBusContract::Done);
            if (released)
                callOn(client, path, AgentBusContract::releaseMember, {}, lifeInterface);
        }
        QDBusConnection::disconnectFromBus(name);
        // Polls for up to 5 s until the instance object is gone.
        QTRY_COMPARE_WITH_TIMEOUT(
            callOn(bus(), path, u"Ping"_s).errorName(), u"org.freedesktop.DBus.Error.UnknownObject"_s, 5000);
    }

    void instanceAnswersOnlyItsClient()
    {
        const QString name = u"owner"_s;
        {
            QDBusConnection owner = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            const QString path = createInstance(owner);
            QVERIFY(!path.isEmpty());
            // Another connection of the same user reads nothing, starts nothing and releases nothing.
            const QList<std::pair<QString, QString>> members { { u"LastErrorMessage"_s, instanceInterface },
                { u"UploadStart"_s, instanceInterface }, { AgentBusContract::releaseMember, lifeInterface } };
            // A connection other than the owner is refused on both interfaces, including the
            // release.
            for (const auto& [member, interface] : members)
                QCOMPARE(callOn(bus(), path, member, {}, interface).errorName(),
                    u"org.freedesktop.DBus.Error.AccessDenied"_s);
            // The refused calls left the instance working for its owner.
            QCOMPARE(AgentTestEnvironment::resultOf(callOn(owner, path, u"Ping"_s)), AgentBusContract::Done);
            QCOMPARE(callOn(owner, path, AgentBusContract::releaseMember, {}, lifeInterface).type(),
                QDBusMessage::ReplyMessage);
        }
        QDBusConnection::disconnectFromBus(name);
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        // A 20 MiB argument, sent as folder text.
        const QString huge(20 * 1024 * 1024, u'x');
        QTest::newRow("broken folder text") << u"CreateServiceFolder"_s << QVariantList { u"<f n='"_s };
        QTest::newRow("huge folder text") << u"CreateServiceFolder"_s << QVariantList { u"<f n='"_s + huge + u"'/>"_s };
        QTest::newRow("broken members text") << u"SetMembers"_s << QVariantList { u"x"_s, u"<Members><m"_s };
        // Job ids that no upload or grab was ever started with.
        QTest::newRow("unknown upload job")
            << u"UploadFile"_s << QVariantList { 987654, u"/etc/hostname"_s, QString(), QString(), 0 };
        QTest::newRow("unknown upload end") << u"UploadEnd"_s << QVariantList { -5 };
        QTest::newRow("unknown grab job")
            << u"GrabURL"_s << QVariantList { 987654, u"/etc/hostname"_s, u"n"_s, QString(), QString(), 0 };
        QTest::newRow("grab end of 0") << u"GrabEnd"_s << QVariantList { 0 };
        QTest::newRow("wrong argument types") << u"Login"_s << QVariantList { u"yes"_s };
        QTest::newRow("missing arguments") << u"GrabFile"_s << QVariantList {};
    }

    void badInputIsRefused()
    {
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        const QString path = createInstance(bus());
        QVERIFY(!path.isEmpty());
        // Whatever resultOf makes of the reply, the agent must not report success.
        QVERIFY(AgentTestEnvironment::resultOf(callOn(bus(), path, member, arguments)) != AgentBusContract::Done);
        // The instance still answers after the bad call.
        QCOMPARE(AgentTestEnvironment::resultOf(callOn(bus(), path, u"Ping"_s)), AgentBusContract::Done);
        QString found = u"untouched"_s;
        AgentConnection connection;
        // An 8-million-character folder name still gets a successful call, with empty text for the
        // unknown folder.
        QVERIFY(connection.getFolder(QString(8 * 1024 * 1024, u'y'), found));
        QCOMPARE(found, QString());
        // Each row creates its own instance and releases it here.
        callOn(bus(), path, AgentBusContract::releaseMember, {}, lifeInterface);
    }

    void anotherLibraryUploadsAFolder()
    {
        QTemporaryDir source;
        QVERIFY(source.isValid());
        QMap<QString, QByteArray> files {
            { u"notes.txt"_s, "plain text\n" },
            { u"Été à Lisbonne.txt"_s, "accents in the name" },
            { u"noise.bin"_s, QByteArray(300 * 1024, Qt::Uninitialized) },
        };
        // A fixed seed makes the noise the same on every run.
        QRandomGenerator generator(7);
        for (char& byte : files[u"noise.bin"_s])
            byte = char(generator.bounded(256));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile file(source.filePath(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(it.value()), it.value().size());
        }

        QByteArray output;
        const QString script = qEnvironmentVariable("VISTREL_SOURCE_DIR") + u"/scripts/upload-folder.py"_s;
        // The Python script uploads the folder through another D-Bus library, waits up to 60 s and
        // prints the folder's address.
        QCOMPARE(AgentTestEnvironment::runProgram(u"/usr/bin/python3"_s,
                     { script, u"--name"_s, u"Holiday"_s, u"--wait"_s, u"60"_s, source.path() }, m_environment,
                     programTimeoutMs, {}, &output),
            0);
        const QString address = QString::fromUtf8(output).trimmed();
        // The printed address must not carry the access token.
        QVERIFY2(!address.contains(u"token"_s, Qt::CaseInsensitive), qPrintable(address));
        // The folder id is the path segment after /webfolder/, stopping at a slash or query.
        const QRegularExpressionMatch folder = QRegularExpression(u"/webfolder/([^/?]+)"_s).match(address);
        QVERIFY2(folder.hasMatch(), qPrintable(address));

        AgentConnection connection;
        QString page;
        QVERIFY(connection.serviceFolderUrl(folder.captured(1), page));
        // The token is read from the address the agent reports for the same folder.
        const QString token = QUrlQuery(QUrl(page)).queryItemValue(u"token"_s);
        // The service stores each file under a fresh name; the bytes must be the same.
        QList<QByteArray> stored = m_service.folderFiles(folder.captured(1), token).values();
        QList<QByteArray> sent = files.values();
        // Both lists are sorted so only the set of contents is compared, not names or order.
        std::sort(stored.begin(), stored.end());
        std::sort(sent.begin(), sent.end());
        QCOMPARE(stored, sent);
    }

    // A slow service holds up only the calls that wait for it: while the service is stopped, another
    // client's call is answered, and each waiting call then gets its own answer and error text.
    void slowServiceHoldsUpNoOtherCaller()
    {
        AgentConnection owner;
        QTRY_VERIFY_WITH_TIMEOUT(owner.isLoggedIn(), startTimeoutMs);
        QString created;
        QVERIFY(owner.createServiceFolder(u"<f n='Slow'/>"_s, created));
        FolderRecord folder;
        QVERIFY(folder.fromText(created));
        QString members;
        // Read while the service still runs; the waiting call must later return the same text.
        QVERIFY2(owner.getMembers(folder.uuid, members), qPrintable(owner.lastError()));
        QVERIFY(!members.isEmpty());

        const QStringList names { u"waits"_s, u"fails"_s };
        QList<QDBusConnection> connections;
        QStringList paths;
        // Two private connections each own an instance: "waits" asks for the real folder, "fails"
        // for one that does not exist.
        for (const QString& name : names) {
            connections << QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            paths << createInstance(connections.last());
            QVERIFY(!paths.last().isEmpty());
        }
        // Disconnects both connections on every exit, including a failed check.
        const auto disconnect = qScopeGuard([&names] {
            for (const QString& name : names)
                QDBusConnection::disconnectFromBus(name);
        });
        // An instance on the shared connection, used to show that other callers are still
        // answered.
        const QString other = createInstance(bus());
        QVERIFY(!other.isEmpty());
        const pid_t service = servicePid();
        QVERIFY(service > 0);
        // Waits until no connection to the service is open, so the one awaited below can only be
        // the agent reaching the stopped service.
        QTRY_VERIFY(!connectionOpenTo(m_service.port()));
        // Stops the service; the guard resumes it if the test ends early.
        QCOMPARE(kill(service, SIGSTOP), 0);
        auto resume = qScopeGuard([service] { kill(service, SIGCONT); });

        QList<QDBusPendingCall> calls;
        for (int i = 0; i < names.size(); ++i) {
            QDBusMessage call = QDBusMessage::createMethodCall(agentName, paths[i], instanceInterface, u"GetMembers"_s);
            call.setArguments({ i == 0 ? folder.uuid : u"no-such-folder"_s });
            // Sent asynchronously so both can wait on the stopped service together.
            calls << connections[i].asyncCall(call, programTimeoutMs);
        }
        // The agent waits for the stopped service.
        QTRY_VERIFY_WITH_TIMEOUT(connectionOpenTo(m_service.port()), startTimeoutMs);
        const QDBusMessage ping = QDBusMessage::createMethodCall(agentName, other, instanceInterface, u"Ping"_s);
        QCOMPARE(
            AgentTestEnvironment::resultOf(bus().call(ping, QDBus::Block, startTimeoutMs)), AgentBusContract::Done);
        QVERIFY(!calls[0].isFinished() && !calls[1].isFinished());

        // Dismissed so the service is resumed once, here, before the pending calls are collected.
        resume.dismiss();
        kill(service, SIGCONT);
        for (QDBusPendingCall& call : calls)
            call.waitForFinished();
        QCOMPARE(calls[0].reply().arguments(), QVariantList({ AgentBusContract::Done, members }));
        QCOMPARE(AgentTestEnvironment::resultOf(calls[1].reply()), AgentBusContract::Failed);
        const QDBusMessage waitsError = callOn(connections[0], paths[0], u"LastErrorMessage"_s);
        const QDBusMessage failsError = callOn(connections[1], paths[1], u"LastErrorMessage"_s);
        // Each instance kept its own error: empty text for the call that succeeded, some text for
        // the one that failed.
        QCOMPARE(waitsError.arguments(), QVariantList({ AgentBusContract::Done, QString() }));
        QCOMPARE(failsError.arguments().value(0), QVariant(AgentBusContract::Done));
        QVERIFY(!failsError.arguments().value(1).toString().isEmpty());
    }

    // Every finished job lets go of its threads: after ten jobs the agent runs about as many threads
    // as before them.
    void finishedJobsLeaveNoThreads()
    {
        QTemporaryDir source;
        QVERIFY(source.isValid());
        QFile file(source.filePath(u"notes.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("notes") == 5);
        file.close();
        // The finished jobs' windows stay open.
        QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"Upload_AutoClose"_s, 0));
        const auto autoClose = qScopeGuard(
            [] { SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"Upload_AutoClose"_s, 1); });
        AgentConnection connection;
        QTRY_VERIFY_WITH_TIMEOUT(connection.isLoggedIn(), startTimeoutMs);
        const uint pid = bus().interface()->servicePid(agentName).value();
        // Counts the agent's threads from its /proc task folder.
        const auto threadCount
            = [pid] { return QDir(u"/proc/%1/task"_s.arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
        const qsizetype before = threadCount();
        QString page;
        for (int job = 0; job < 10; ++job) {
            QString created;
            // Each job uploads the same file into a fresh folder.
            QVERIFY(connection.createServiceFolder(u"<f n='Jobs %1'/>"_s.arg(job), created));
            FolderRecord record;
            QVERIFY(record.fromText(created));
            const QString folder = record.uuid;
            qint32 upload = 0;
            QVERIFY(connection.uploadStart(folder, upload));
            QVERIFY(connection.uploadFile(upload, file.fileName(), QString(), u"<document n='notes.txt'/>"_s, false));
            QVERIFY2(connection.uploadEnd(upload), qPrintable(connection.lastError()));
            QVERIFY(connection.serviceFolderUrl(folder, page));
            const QString token = QUrlQuery(QUrl(page)).queryItemValue(u"token"_s);
            // The job counts as finished once the service holds its one file.
            QTRY_COMPARE_WITH_TIMEOUT(m_service.folderFiles(folder, token).size(), 1, 30000);
        }
        // Threads of a finished job may take a moment to end; a few spare ones are the libraries' own.
        QTRY_VERIFY2_WITH_TIMEOUT(threadCount() <= before + 3,
            qPrintable(u"%1 threads before, %2 after"_s.arg(before).arg(threadCount())), 20000);
    }

    // Last: it ends the agent.
    void brokenCallsKeepTheReasonAndPingReconnects()
    {
        AgentConnection connection;
        QString members;
        // A failing call, so the connection holds a reason to keep.
        QVERIFY(!connection.getMembers(u"no-such-folder"_s, members));
        const QString reason = connection.lastError();
        QVERIFY(!reason.isEmpty());
        // Remembered to prove that a different agent answers later.
        const uint firstAgent = bus().interface()->servicePid(agentName).value();

        bus().send(closeSignal());
        QTRY_VERIFY_WITH_TIMEOUT(!agentRuns(), startTimeoutMs);
        // The call starts a new agent, which has never heard of this instance.
        QVERIFY(!connection.getMembers(u"no-such-folder"_s, members));
        QCOMPARE(connection.lastError(), reason);
        // Ping succeeds against the newly started agent, whose pid differs from the first.
        QVERIFY(connection.ping());
        QVERIFY(bus().interface()->servicePid(agentName).value() != firstAgent);
        QString text;
        // The new agent's instance has no error of its own.
        QVERIFY(connection.lastErrorMessage(text));
        QCOMPARE(text, QString());
    }
};

QTEST_MAIN(TestAgentAutomation)
#include "tst_agentautomation.moc"
