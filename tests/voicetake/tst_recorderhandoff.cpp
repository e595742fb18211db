// The recorder as a program of the desktop: one per session (a second start raises the first and
// ends with 0), and the hand-off of a finished recording to the agent, whose own objects run in this
// process signed in to the local service: its upload window sends the MP3 to the folder picked.
#include "controlhosttest.h"
#include "inprocessagent.h"
#include "pulsedaemon.h"
#include "recorderbus.h"
#include "recorderwindow.h"
#include "testfiles.h"
#include "windows/tipdialog.h"

#include <QDBusConnectionInterface>
#include <QDir>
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
    InProcess::Agent m_agent;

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

    void recordingIsUploadedThroughTheAgent()
    {
        QVERIFY2(!isOwned(AgentBusContract::serviceName), "another agent runs on this bus");
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        const QString failure = m_agent.start(m_service, m_folders, ann, password);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString uuid = m_agent.createFolder(u"Voice"_s);
        QVERIFY(!uuid.isEmpty());

        // The recorder reaches the agent through this process's bus connection, delivered in place.
        RecorderWindow window;
        window.setWorkFolder(m_work.path());
        window.show();
        window.runCommand(VoiceIds::StartRecording);
        QTest::qWait(1500);
        window.runCommand(VoiceIds::StopRecording);
        window.runCommand(VoiceIds::UploadRecording);
        QVERIFY(!window.isVisible());

        UploadWindow* upload = m_agent.preparedUploadWindow();
        QVERIFY(upload);
        // A recording is no music from the disk: no copyright notice comes first.
        for (QWidget* shown : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<TipDialog*>(shown) || !shown->isVisible(), qPrintable(shown->windowTitle()));
        QCOMPARE(upload->job().items.size(), 1);
        const GrabItem item = upload->job().items.first();
        QVERIFY2(item.address.endsWith(u".vistrel_recording.wav.mp3"_s), qPrintable(item.address));
        QCOMPARE(QFileInfo(item.address).absolutePath(), QFileInfo(m_work.path()).absoluteFilePath());
        QCOMPARE(item.sourceAddress, QString());
        QVERIFY2(item.name.startsWith(u"Recording "_s), qPrintable(item.name));
        const QByteArray mp3 = readAll(item.address);
        QVERIFY(mp3.size() > 1000);
        // Only the MP3 is left, for the agent, and only its user may read it.
        QCOMPARE(QDir(m_work.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QFileInfo(item.address).fileName() });
        QCOMPARE(QFileInfo(item.address).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        QVERIFY(m_agent.pickFolder(*upload, u"Voice"_s));
        QVERIFY(m_agent.uploadNow(upload, u"recorder-upload"_s));
        const QString token = m_agent.session.token();
        QTRY_COMPARE_WITH_TIMEOUT(m_service.folderFiles(uuid, token).size(), 1, InProcess::uploadTimeoutMs);
        QVERIFY(m_service.folderFiles(uuid, token).first() == mp3);
        QVERIFY(m_service.folderPage(uuid, token).contains(item.name));
    }
};

CONTROL_HOST_TEST_MAIN(TestRecorderHandoff)
#include "tst_recorderhandoff.moc"
