// The agent as other programs reach it on the session bus: started on first use through its
// activation file, one instance per client, the shared session, bad input, and an upload driven by
// a client written with another D-Bus library.
#include "agentbuscontract.h"
#include "agentconnection.h"
#include "agenttestenvironment.h"
#include "localserviceprocess.h"
#include "networkconnectivity.h"
#include "settingsstore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 20000;
constexpr int programTimeoutMs = 120000;
const QString agentName = AgentBusContract::serviceName;
const QString instanceInterface = AgentBusContract::instanceInterface;
const QString lifeInterface = AgentBusContract::instanceLifeInterface;
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;
const QString notice = u"Maintenance tonight"_s;

QString binFolder() { return qEnvironmentVariable("VISTREL_BIN_DIR"); }

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

bool agentRuns() { return bus().interface()->isServiceRegistered(agentName); }

QDBusMessage callOn(const QDBusConnection& connection, const QString& path, const QString& member,
    const QVariantList& arguments = {}, const QString& interface = instanceInterface)
{
    QDBusMessage call = QDBusMessage::createMethodCall(agentName, path, interface, member);
    call.setArguments(arguments);
    return connection.call(call, QDBus::Block, 60000);
}

QString createInstance(const QDBusConnection& connection)
{
    const QDBusMessage reply = callOn(connection, AgentBusContract::factoryPath, AgentBusContract::createInstanceMember,
        {}, AgentBusContract::factoryInterface);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).value<QDBusObjectPath>().path()
                                                      : QString();
}

QDBusMessage closeSignal()
{
    return QDBusMessage::createSignal(u"/"_s, AgentBusContract::closeSignalInterface, AgentBusContract::closeSignal);
}

} // namespace

class TestAgentAutomation : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    QTemporaryDir m_folders;
    const QProcessEnvironment m_sessionEnvironment = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment m_environment;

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
        QVERIFY2(!agentRuns(), "another agent runs on this bus");
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(ann, password));
        QVERIFY(m_service.runAdmin({ u"--set-notice"_s, ann, notice, QString() }));

        // Settings of this test only, for it and for the agent the bus starts.
        m_environment = AgentTestEnvironment::useOwnSettings(m_folders);
        QVERIFY(AgentTestEnvironment::pointAt(m_service));
        // The progress window goes away by itself once everything is uploaded.
        QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"Upload_AutoClose"_s, 1));
        QCOMPARE(runAgent({ u"--store-credentials"_s, ann }, password.toUtf8() + '\n'), 0);
        QVERIFY(AgentTestEnvironment::setActivationEnvironment(bus(), m_environment));
        QCOMPARE(runAgent({ u"/RegServer"_s }), 0);
    }

    void cleanupTestCase()
    {
        if (agentRuns()) {
            bus().send(closeSignal());
            QTRY_VERIFY_WITH_TIMEOUT(!agentRuns(), startTimeoutMs);
        }
        runAgent({ u"/UnregServer"_s });
        AgentTestEnvironment::setActivationEnvironment(bus(), m_sessionEnvironment);
    }

    void firstUseStartsTheAgent()
    {
        AgentConnection connection;
        QVERIFY(connection.create());
        QVERIFY(agentRuns());
        const uint pid = bus().interface()->servicePid(agentName).value();
        QCOMPARE(QFileInfo(u"/proc/%1/exe"_s.arg(pid)).canonicalFilePath(),
            QFileInfo(binFolder() + u"/deskagent"_s).canonicalFilePath());
        QVERIFY(connection.ping());
    }

    void instancesShareOneSession()
    {
        AgentConnection first;
        AgentConnection second;
        QTRY_VERIFY_WITH_TIMEOUT(first.isLoggedIn(), startTimeoutMs);
        const QString path = createInstance(bus());
        QCOMPARE(callOn(bus(), path, u"IsLoggedIn"_s).arguments(),
            QVariantList({ AgentBusContract::Done, AgentBusContract::flagTrue }));

        QString firstText;
        QString secondText;
        QVERIFY(first.messageText(firstText));
        QVERIFY(second.messageText(secondText));
        QCOMPARE(firstText, notice);
        QCOMPARE(secondText, notice);

        QString members;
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
        const QString name = u"client-%1"_s.arg(released);
        QString path;
        {
            QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            path = createInstance(client);
            QVERIFY(!path.isEmpty());
            QCOMPARE(AgentTestEnvironment::resultOf(callOn(client, path, u"Ping"_s)), AgentBusContract::Done);
            if (released)
                callOn(client, path, AgentBusContract::releaseMember, {}, lifeInterface);
        }
        QDBusConnection::disconnectFromBus(name);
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
            for (const auto& [member, interface] : members)
                QCOMPARE(callOn(bus(), path, member, {}, interface).errorName(),
                    u"org.freedesktop.DBus.Error.AccessDenied"_s);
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
        const QString huge(20 * 1024 * 1024, u'x');
        QTest::newRow("broken folder text") << u"CreateServiceFolder"_s << QVariantList { u"<f n='"_s };
        QTest::newRow("huge folder text") << u"CreateServiceFolder"_s << QVariantList { u"<f n='"_s + huge + u"'/>"_s };
        QTest::newRow("broken members text") << u"SetMembers"_s << QVariantList { u"x"_s, u"<Members><m"_s };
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
        QVERIFY(AgentTestEnvironment::resultOf(callOn(bus(), path, member, arguments)) != AgentBusContract::Done);
        QCOMPARE(AgentTestEnvironment::resultOf(callOn(bus(), path, u"Ping"_s)), AgentBusContract::Done);
        QString found = u"untouched"_s;
        AgentConnection connection;
        QVERIFY(connection.getFolder(QString(8 * 1024 * 1024, u'y'), found));
        QCOMPARE(found, QString());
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
        QCOMPARE(AgentTestEnvironment::runProgram(u"/usr/bin/python3"_s,
                     { script, u"--name"_s, u"Holiday"_s, u"--wait"_s, u"60"_s, source.path() }, m_environment,
                     programTimeoutMs, {}, &output),
            0);
        const QString address = QString::fromUtf8(output).trimmed();
        QVERIFY2(!address.contains(u"token"_s, Qt::CaseInsensitive), qPrintable(address));
        const QRegularExpressionMatch folder = QRegularExpression(u"/webfolder/([^/?]+)"_s).match(address);
        QVERIFY2(folder.hasMatch(), qPrintable(address));

        AgentConnection connection;
        QString page;
        QVERIFY(connection.serviceFolderUrl(folder.captured(1), page));
        const QString token = QUrlQuery(QUrl(page)).queryItemValue(u"token"_s);
        // The service stores each file under a fresh name; the bytes must be the same.
        QList<QByteArray> stored = m_service.folderFiles(folder.captured(1), token).values();
        QList<QByteArray> sent = files.values();
        std::sort(stored.begin(), stored.end());
        std::sort(sent.begin(), sent.end());
        QCOMPARE(stored, sent);
    }

    // Last: it ends the agent.
    void brokenCallsKeepTheReasonAndPingReconnects()
    {
        AgentConnection connection;
        QString members;
        QVERIFY(!connection.getMembers(u"no-such-folder"_s, members));
        const QString reason = connection.lastError();
        QVERIFY(!reason.isEmpty());
        const uint firstAgent = bus().interface()->servicePid(agentName).value();

        bus().send(closeSignal());
        QTRY_VERIFY_WITH_TIMEOUT(!agentRuns(), startTimeoutMs);
        // The call starts a new agent, which has never heard of this instance.
        QVERIFY(!connection.getMembers(u"no-such-folder"_s, members));
        QCOMPARE(connection.lastError(), reason);
        QVERIFY(connection.ping());
        QVERIFY(bus().interface()->servicePid(agentName).value() != firstAgent);
        QString text;
        QVERIFY(connection.lastErrorMessage(text));
        QCOMPARE(text, QString());
    }
};

QTEST_MAIN(TestAgentAutomation)
#include "tst_agentautomation.moc"
