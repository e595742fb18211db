// Another user on the agent's bus: a bus of the test's own that lets every user in, the agent's
// objects on it, and calls made as the user "nobody", which must be refused for every member of
// every object while the same calls of this user get through. Needs root to act as another user.
#include "bus/agentautomation.h"
#include "bus/agentbus.h"
#include "dbus/agentbuscontract.h"
#include "service/sessionstate.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int nobody = 65534;
constexpr int callTimeoutMs = 20000;
const QString instanceMark = u"(instance)"_s;

const QByteArray openBusConfig = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <listen>unix:tmpdir=/tmp</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow user=\"*\"/>\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";

struct Outcome {
    int exitCode = -1;
    QString errorText;
};

} // namespace

class TestForeignCaller : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QDBusConnection m_bus { QString() };
    SessionState m_session;
    std::unique_ptr<AgentAutomation> m_automation;
    std::unique_ptr<AgentBus> m_agent;
    QString m_instance;

    // Runs dbus-send against the test bus, as `uid` when given; the event loop keeps serving the
    // agent's objects meanwhile.
    Outcome dbusSend(std::optional<int> uid, const QStringList& arguments)
    {
        QStringList command { u"dbus-send"_s, u"--bus="_s + m_address };
        command << arguments;
        if (uid) {
            const QString id = QString::number(*uid);
            command = QStringList { u"--reuid="_s + id, u"--regid="_s + id, u"--clear-groups"_s } + command;
            command.prepend(u"setpriv"_s);
        }
        QProcess process;
        QEventLoop loop;
        connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(callTimeoutMs, &loop, &QEventLoop::quit);
        process.start(command.takeFirst(), command);
        loop.exec();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError()) };
    }

    Outcome call(std::optional<int> uid, QString path, const QString& member, const QStringList& arguments)
    {
        path.replace(instanceMark, m_instance);
        return dbusSend(uid,
            QStringList { u"--print-reply"_s, u"--dest="_s + AgentBusContract::serviceName, path, member } + arguments);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (::getuid() != 0)
            QSKIP("calls as another user need root, as in CI");
        for (const char* tool : { "dbus-daemon", "dbus-send", "setpriv" }) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(u"%1 is not installed"_s.arg(QLatin1String(tool))));
        }
        QVERIFY(m_folder.isValid());
        QFile config(m_folder.filePath(u"bus.conf"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        QCOMPARE(config.write(openBusConfig), openBusConfig.size());
        config.close();

        m_daemon.start(
            u"dbus-daemon"_s, { u"--config-file="_s + config.fileName(), u"--nofork"_s, u"--print-address=1"_s });
        QVERIFY(m_daemon.waitForStarted());
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY2(!m_address.isEmpty(), "the test bus did not start");

        m_bus = QDBusConnection::connectToBus(m_address, u"foreign-caller-test"_s);
        QVERIFY(m_bus.isConnected());
        m_automation = std::make_unique<AgentAutomation>(m_session, nullptr, m_bus);
        QVERIFY(m_automation->exportObjects());
        m_agent = std::make_unique<AgentBus>(m_bus);
        QVERIFY(m_agent->claim());
    }

    void cleanupTestCase()
    {
        m_agent.reset();
        m_automation.reset();
        QDBusConnection::disconnectFromBus(u"foreign-caller-test"_s);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }

    void init()
    {
        // An instance of this process: it stays until released, whoever else comes and goes.
        m_instance = m_automation->factory().CreateInstance().path();
        QVERIFY(m_instance.startsWith(AgentBusContract::instancePathPrefix));
    }

    void cleanup()
    {
        // The instance of this process goes with its row, those of dbus-send with its connection.
        call(std::nullopt, instanceMark, QString(AgentBusContract::instanceLifeInterface) + u".Release"_s, {});
        QTRY_COMPARE(m_automation->factory().instanceCount(), 0);
    }

    void everyMemberRefusesAnotherUser_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QStringList>("arguments");
        const QString factory = AgentBusContract::factoryPath;
        const QString introspect = u"org.freedesktop.DBus.Introspectable.Introspect"_s;
        const QString instance = QString(AgentBusContract::instanceInterface) + u'.';
        QTest::newRow("factory CreateInstance")
            << factory << QString(AgentBusContract::factoryInterface) + u".CreateInstance"_s << QStringList();
        QTest::newRow("factory introspection") << factory << introspect << QStringList();
        QTest::newRow("instance Ping") << instanceMark << instance + u"Ping"_s << QStringList();
        QTest::newRow("instance GetFolder")
            << instanceMark << instance + u"GetFolder"_s << QStringList { u"string:f"_s };
        QTest::newRow("instance UploadStart")
            << instanceMark << instance + u"UploadStart"_s << QStringList { u"string:f"_s };
        QTest::newRow("instance introspection") << instanceMark << introspect << QStringList();
        QTest::newRow("instance Release")
            << instanceMark << QString(AgentBusContract::instanceLifeInterface) + u".Release"_s << QStringList();
        QTest::newRow("agent Show") << QString(AgentBusContract::agentPath)
                                    << QString(AgentBusContract::agentInterface) + u".Show"_s << QStringList();
    }

    void everyMemberRefusesAnotherUser()
    {
        QFETCH(QString, path);
        QFETCH(QString, member);
        QFETCH(QStringList, arguments);
        QSignalSpy shown(m_agent.get(), &AgentBus::showRequested);
        const int instances = m_automation->factory().instanceCount();

        const Outcome foreign = call(nobody, path, member, arguments);
        QVERIFY2(foreign.exitCode > 0, qPrintable(foreign.errorText));
        QVERIFY2(
            foreign.errorText.contains(u"org.freedesktop.DBus.Error.AccessDenied"_s), qPrintable(foreign.errorText));
        QCOMPARE(m_automation->factory().instanceCount(), instances);
        QCOMPARE(shown.size(), 0);

        const Outcome own = call(std::nullopt, path, member, arguments);
        QVERIFY2(own.exitCode == 0, qPrintable(own.errorText));
    }

    void wrongCallsOfThisUserGetErrors_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QString instance = QString(AgentBusContract::instanceInterface) + u'.';
        QTest::newRow("unknown member") << instance + u"NoSuchMember"_s << QStringList()
                                        << u"org.freedesktop.DBus.Error.UnknownMethod"_s;
        QTest::newRow("wrong type") << instance + u"Login"_s << QStringList { u"string:yes"_s }
                                    << u"org.freedesktop.DBus.Error.InvalidArgs"_s;
        QTest::newRow("missing argument")
            << instance + u"GetFolder"_s << QStringList() << u"org.freedesktop.DBus.Error.InvalidArgs"_s;
        QTest::newRow("extra argument") << instance + u"Ping"_s << QStringList { u"int32:1"_s }
                                        << u"org.freedesktop.DBus.Error.InvalidArgs"_s;
    }

    void wrongCallsOfThisUserGetErrors()
    {
        QFETCH(QString, member);
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const Outcome outcome = call(std::nullopt, instanceMark, member, arguments);
        QVERIFY2(outcome.exitCode > 0, qPrintable(outcome.errorText));
        QVERIFY2(outcome.errorText.contains(error), qPrintable(outcome.errorText));
        QVERIFY(call(std::nullopt, instanceMark, QString(AgentBusContract::instanceInterface) + u".Ping"_s, {}).exitCode
            == 0);
    }
};

QTEST_MAIN(TestForeignCaller)
#include "tst_foreigncaller.moc"
