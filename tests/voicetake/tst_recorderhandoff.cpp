// The recorder as a program of the desktop: one per session (a second start raises the first and
// ends with 0), and the hand-off of a finished recording to the real agent, signed in against the
// real local service, watched on the session bus.
#include "agentbuscontract.h"
#include "agentconnection.h"
#include "agenttestenvironment.h"
#include "findcontrol.h"
#include "localserviceprocess.h"
#include "pulsedaemon.h"
#include "recorderbus.h"
#include "recorderwindow.h"

#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 20000;
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;

QString binFolder() { return qEnvironmentVariable("VISTREL_BIN_DIR"); }
QDBusConnection bus() { return QDBusConnection::sessionBus(); }
bool isOwned(const QString& name) { return bus().interface()->isServiceRegistered(name); }

} // namespace

class TestRecorderHandoff : public QObject {
    Q_OBJECT

    PulseDaemon m_daemon;
    LocalServiceProcess m_service;
    QTemporaryDir m_folders;
    QTemporaryDir m_work;
    const QProcessEnvironment m_sessionEnvironment = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment m_environment;

    int runAgent(const QStringList& arguments, const QByteArray& input = {})
    {
        return AgentTestEnvironment::runProgram(binFolder() + u"/deskagent"_s, arguments, m_environment, 120000, input);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_daemon.start(), qPrintable(m_daemon.startError())); }

    void secondStartRaisesTheFirst()
    {
        QProcessEnvironment environment = m_daemon.environment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(binFolder() + u"/voicetake"_s);
        QVERIFY(first.waitForStarted());
        auto end = qScopeGuard([&] {
            first.kill();
            first.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(isOwned(RecorderBus::serviceName), startTimeoutMs);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(binFolder() + u"/voicetake"_s);
        QVERIFY(second.waitForFinished(startTimeoutMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(bus().interface()->servicePid(RecorderBus::serviceName).value(), uint(first.processId()));
    }

    void recordingIsHandedToTheAgent()
    {
        if (const QString why = AgentTestEnvironment::activationUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(!isOwned(AgentBusContract::serviceName), "another agent runs on this bus");
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(ann, password));
        m_environment = AgentTestEnvironment::useOwnSettings(m_folders);
        QVERIFY(AgentTestEnvironment::pointAt(m_service));
        QCOMPARE(runAgent({ u"--store-credentials"_s, ann }, password.toUtf8() + '\n'), 0);
        QVERIFY(AgentTestEnvironment::setActivationEnvironment(bus(), m_environment));
        QCOMPARE(runAgent({ u"/RegServer"_s }), 0);
        auto cleanUp = qScopeGuard([&] {
            bus().send(QDBusMessage::createSignal(
                u"/"_s, AgentBusContract::closeSignalInterface, AgentBusContract::closeSignal));
            QTRY_VERIFY_WITH_TIMEOUT(!isOwned(AgentBusContract::serviceName), startTimeoutMs);
            runAgent({ u"/UnregServer"_s });
            AgentTestEnvironment::setActivationEnvironment(bus(), m_sessionEnvironment);
        });
        AgentConnection agent;
        QTRY_VERIFY_WITH_TIMEOUT(agent.isLoggedIn(), startTimeoutMs);

        // Every GrabFile call on the bus, with its arguments.
        QProcess monitor;
        monitor.start(u"dbus-monitor"_s, { u"--session"_s, u"type='method_call',member='GrabFile'"_s });
        QVERIFY(monitor.waitForStarted());
        auto endMonitor = qScopeGuard([&] {
            monitor.kill();
            monitor.waitForFinished();
        });
        QTest::qWait(500);

        RecorderWindow window;
        window.setWorkFolder(m_work.path());
        window.show();
        window.runCommand(VoiceIds::StartRecording);
        QTest::qWait(2500);
        window.runCommand(VoiceIds::StopRecording);
        window.runCommand(VoiceIds::UploadRecording);
        QVERIFY(!window.isVisible());

        // The call's three texts: the MP3 file, no source address, the recording's name.
        QByteArray seen;
        QStringList texts;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                seen += monitor.readAllStandardOutput();
                texts.clear();
                const qsizetype call = seen.indexOf("member=GrabFile");
                const QList<QByteArray> lines = call < 0 ? QList<QByteArray>() : seen.mid(call).split('\n');
                for (const QByteArray& line : lines) {
                    const QByteArray trimmed = line.trimmed();
                    if (trimmed.startsWith("string \"") && trimmed.endsWith('"'))
                        texts.append(QString::fromUtf8(trimmed.mid(8, trimmed.size() - 9)));
                }
                return texts.size() >= 3;
            }(),
            startTimeoutMs);
        QCOMPARE(texts.size(), 3);
        QVERIFY2(texts[0].endsWith(u".vistrel_recording.wav.mp3"_s), qPrintable(texts[0]));
        QCOMPARE(QFileInfo(texts[0]).absolutePath(), QFileInfo(m_work.path()).absoluteFilePath());
        QVERIFY(QFileInfo(texts[0]).size() > 0);
        QCOMPARE(texts[1], QString());
        QVERIFY2(texts[2].startsWith(u"Recording "_s), qPrintable(texts[2]));
    }
};

QTEST_MAIN(TestRecorderHandoff)
#include "tst_recorderhandoff.moc"
