// shellverb as a file manager runs it, against the real agent (started by bus activation) signed in
// to the real local service: a selection becomes a grab job the agent accepts, and without an agent
// the program ends quietly with a failure status.
#include "agentbuscontract.h"
#include "agentconnection.h"
#include "agenttestenvironment.h"
#include "testfiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 20000;
constexpr int programTimeoutMs = 60000;
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;

QString binFolder() { return qEnvironmentVariable("VISTREL_BIN_DIR"); }

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

bool agentRuns() { return bus().interface()->isServiceRegistered(AgentBusContract::serviceName); }

} // namespace

class ShellverbProgramTest : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    QTemporaryDir m_folders;
    QTemporaryDir m_selection;
    const QProcessEnvironment m_sessionEnvironment = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment m_environment;

    int run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
        QByteArray* output = nullptr)
    {
        return AgentTestEnvironment::runProgram(
            binFolder() + u'/' + program, arguments, m_environment, programTimeoutMs, input, output);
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
        QCOMPARE(run(u"deskagent"_s, { u"--store-credentials"_s, ann }, password.toUtf8() + '\n'), 0);
        QVERIFY(AgentTestEnvironment::setActivationEnvironment(bus(), m_environment));

        // A folder of 20 files with a sub-folder, as a user would select it.
        const QDir root(m_selection.path());
        QVERIFY(root.mkpath(u"Trips/Rome"_s));
        for (int i = 0; i < 20; ++i) {
            const QString name = i < 15 ? u"Trips/photo%1.jpg"_s.arg(i) : u"Trips/Rome/view%1.jpg"_s.arg(i);
            QVERIFY(writeFile(root.filePath(name), QByteArray(1000 + i, char('a' + i))));
        }
    }

    void cleanupTestCase()
    {
        if (agentRuns()) {
            bus().send(QDBusMessage::createSignal(
                u"/"_s, AgentBusContract::closeSignalInterface, AgentBusContract::closeSignal));
            QTRY_VERIFY_WITH_TIMEOUT(!agentRuns(), startTimeoutMs);
        }
        run(u"deskagent"_s, { u"/UnregServer"_s });
        AgentTestEnvironment::setActivationEnvironment(bus(), m_sessionEnvironment);
    }

    void printsItsMenuText()
    {
        QByteArray output;
        QCOMPARE(run(u"shellverb"_s, { u"--menu-text"_s }, {}, &output), 0);
        QCOMPARE(output, QByteArray("Upload to my Vistrel account\n"));
        QCOMPARE(run(u"shellverb"_s, {}), 2);
    }

    void withoutAnAgentEndsQuietly()
    {
        // Nothing registered yet: the bus cannot start an agent, so nothing is shown and nothing waits.
        QByteArray output;
        QCOMPARE(run(u"shellverb"_s, { m_selection.filePath(u"Trips"_s) }, {}, &output), 1);
        QVERIFY(output.isEmpty());
        QVERIFY(!agentRuns());
    }

    void handsTheSelectionToTheAgent()
    {
        QCOMPARE(run(u"deskagent"_s, { u"/RegServer"_s }), 0);
        AgentConnection agent;
        QVERIFY(agent.create());
        QTRY_VERIFY_WITH_TIMEOUT(agent.isLoggedIn(), startTimeoutMs);

        // The file manager hands over a folder and a file: addresses of a file, the way Nemo and
        // Dolphin may.
        const QString file = m_selection.filePath(u"Trips/photo0.jpg"_s);
        QCOMPARE(run(u"shellverb"_s, { m_selection.filePath(u"Trips"_s), QUrl::fromLocalFile(file).toString() }), 0);
        QVERIFY(agent.ping());
    }
};

QTEST_GUILESS_MAIN(ShellverbProgramTest)
#include "tst_shellverbprogram.moc"
