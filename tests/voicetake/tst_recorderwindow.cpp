// The recorder window on the test session's display with a real PulseAudio daemon: the buttons of
// each state, the bar's place, the device error box, and a conversion that fails for want of the
// encoder library and succeeds once it is back.
#include "findcontrol.h"
#include "pulsedaemon.h"
#include "recorderwindow.h"
#include "screenshot.h"
#include "voicestrings.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace VoiceIds;

namespace {

struct Box {
    QString caption;
    QString text;
};

// Answers the next message box within a few seconds (OK, or the button given) and keeps what it said.
void answerNextBox(Box& seen, QMessageBox::StandardButton button = QMessageBox::NoButton, int triesLeft = 100)
{
    QTimer::singleShot(50, [&seen, button, triesLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (triesLeft > 0)
                answerNextBox(seen, button, triesLeft - 1);
            return;
        }
        seen = { box->windowTitle(), box->text() };
        if (button == QMessageBox::NoButton)
            box->accept();
        else
            box->button(button)->click();
    });
}

// The commands whose buttons are shown, in the bar's order.
QList<int> shownCommands(const RecorderWindow& window)
{
    QList<int> shown;
    for (int command : { StartRecording, PauseResume, StopRecording, Play, UploadRecording }) {
        if (control<QToolButton>(window, command)->isVisible())
            shown.append(command);
    }
    return shown;
}

QString label(const RecorderWindow& window, int command) { return control<QToolButton>(window, command)->text(); }

// No agent is reached: the window's hand-off goes to a bus that is not there.
QDBusConnection noBus() { return QDBusConnection(u"no agent"_s); }

} // namespace

class TestRecorderWindow : public QObject {
    Q_OBJECT

    PulseDaemon m_daemon;
    QTemporaryDir m_work;

    void startWindow(RecorderWindow& window)
    {
        window.setWorkFolder(m_work.path());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

private Q_SLOTS:
    void init() { QVERIFY2(m_daemon.start(), qPrintable(m_daemon.startError())); }

    void buttonsFollowTheStates()
    {
        RecorderWindow window(noBus());
        startWindow(window);
        QCOMPARE(window.windowTitle(), u"Vistrel Recorder"_s);
        QCOMPARE(window.state(), RecorderWindow::Ready);
        QTRY_COMPARE(shownCommands(window), QList<int> { StartRecording });
        QCOMPARE(label(window, StartRecording), u"Start Recording"_s);
        QVERIFY(control<QLabel>(window, ReadyPicture)->isVisible());
        QVERIFY(!control<QLabel>(window, RecordingPicture)->isVisible());

        const QRect bar = control<QToolBar>(window, ButtonBar)->geometry();
        const QRect expected
            = RecorderWindow::buttonBarRect(control<QFrame>(window, PictureFrame)->geometry(), window.width());
        QCOMPARE(bar.topLeft(), expected.topLeft());
        QCOMPARE(bar.width(), expected.width());

        QVERIFY(!control<QLabel>(window, ElapsedTime)->isVisible());
        QVERIFY(!control<QProgressBar>(window, LevelMeter)->isVisible());
        QTest::mouseClick(control<QToolButton>(window, StartRecording), Qt::LeftButton);
        QCOMPARE(window.state(), RecorderWindow::Recording);
        QTRY_COMPARE(shownCommands(window), (QList<int> { PauseResume, StopRecording }));
        QCOMPARE(label(window, PauseResume), u"Pause"_s);
        QVERIFY(control<QLabel>(window, RecordingPicture)->isVisible());
        QVERIFY(!control<QLabel>(window, ReadyPicture)->isVisible());
        // While recording: the time goes on and the meter shows the daemon's tone.
        auto* elapsed = control<QLabel>(window, ElapsedTime);
        auto* level = control<QProgressBar>(window, LevelMeter);
        QVERIFY(elapsed->isVisible() && level->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(elapsed->text(), u"0:01"_s, 10000);
        QTRY_VERIFY(level->value() > 0);
        saveScreenshot(window, u"voicetake_recording"_s);

        QTest::mouseClick(control<QToolButton>(window, PauseResume), Qt::LeftButton);
        QCOMPARE(window.state(), RecorderWindow::Paused);
        QTRY_COMPARE(shownCommands(window), (QList<int> { PauseResume, StopRecording }));
        QCOMPARE(label(window, PauseResume), u"Resume"_s);
        QVERIFY(control<QLabel>(window, ReadyPicture)->isVisible());

        QTest::mouseClick(control<QToolButton>(window, PauseResume), Qt::LeftButton);
        QCOMPARE(window.state(), RecorderWindow::Recording);
        QCOMPARE(label(window, PauseResume), u"Pause"_s);

        QTest::mouseClick(control<QToolButton>(window, StopRecording), Qt::LeftButton);
        QCOMPARE(window.state(), RecorderWindow::Stopped);
        QTRY_COMPARE(shownCommands(window), (QList<int> { Play, UploadRecording }));
        saveScreenshot(window, u"voicetake_stopped"_s);

        // Play leaves the state as it is, and Stop ends the playback.
        QTest::mouseClick(control<QToolButton>(window, Play), Qt::LeftButton);
        QCOMPARE(window.state(), RecorderWindow::Stopped);
        QTRY_COMPARE(shownCommands(window), (QList<int> { StopRecording, Play, UploadRecording }));
        QCOMPARE(label(window, StopRecording), u"Stop"_s);
        QTest::mouseClick(control<QToolButton>(window, StopRecording), Qt::LeftButton);
        QTRY_COMPARE(shownCommands(window), (QList<int> { Play, UploadRecording }));
        QCOMPARE(window.state(), RecorderWindow::Stopped);

        // Closing asks before the recording, never uploaded, is dropped: kept on Cancel, gone on Discard.
        for (const auto answer : { QMessageBox::Cancel, QMessageBox::Discard }) {
            Box seen;
            answerNextBox(seen, answer);
            QTest::keyClick(&window, Qt::Key_Escape);
            QCOMPARE(seen.caption, u"Vistrel Recorder"_s);
            QVERIFY2(seen.text.contains(u"not been uploaded"_s), qPrintable(seen.text));
            QCOMPARE(window.isVisible(), answer == QMessageBox::Cancel);
        }
    }

    void deviceErrorKeepsStart()
    {
        m_daemon.stop();
        RecorderWindow window(noBus());
        startWindow(window);
        Box seen;
        answerNextBox(seen);
        QTest::mouseClick(control<QToolButton>(window, StartRecording), Qt::LeftButton);
        QCOMPARE(seen.caption, u"Vistrel Recorder Error"_s);
        QVERIFY2(seen.text.startsWith(VoiceStrings::text(VoiceStrings::NoServer).section(u'.', 0, 0)),
            qPrintable(seen.text));
        QCOMPARE(window.state(), RecorderWindow::Ready);
        QTRY_COMPARE(shownCommands(window), QList<int> { StartRecording });
    }

    void missingEncoderOrAgentKeepsTheRecording()
    {
        RecorderWindow window(noBus());
        startWindow(window);
        window.runCommand(StartRecording);
        QTest::qWait(2500);
        window.runCommand(StopRecording);

        qputenv("VISTREL_LAME_LIBRARY", QFile::encodeName(m_work.filePath(u"gone/libmp3lame.so.0"_s)));
        auto restore = qScopeGuard([] { qunsetenv("VISTREL_LAME_LIBRARY"); });
        Box seen;
        answerNextBox(seen);
        window.runCommand(UploadRecording);
        QCOMPARE(seen.caption, u"Vistrel Recorder Error"_s);
        QCOMPARE(seen.text, u"Failed to create MP3 file"_s);
        const QStringList waves = QDir(m_work.path()).entryList({ u"QZ*.vistrel_recording.wav"_s }, QDir::Files);
        QCOMPARE(waves.size(), 1);
        QVERIFY(QFileInfo(m_work.filePath(waves.first())).size() > 44);
        QCOMPARE(QDir(m_work.path()).entryList({ u"*.mp3"_s }, QDir::Files), QStringList());
        QCOMPARE(window.state(), RecorderWindow::Stopped);
        QTRY_COMPARE(shownCommands(window), (QList<int> { Play, UploadRecording }));

        // The recording is still there: with the library back, it is encoded (the wave file then
        // goes), but no agent takes it: the window stays open with the reason, the recording kept
        // and nothing left in the folder.
        restore.dismiss();
        qunsetenv("VISTREL_LAME_LIBRARY");
        Box refused;
        answerNextBox(refused);
        window.runCommand(UploadRecording);
        QCOMPARE(refused.caption, u"Vistrel Recorder Error"_s);
        QVERIFY2(
            refused.text.startsWith(u"The recording could not be handed to Vistrel: "_s), qPrintable(refused.text));
        QVERIFY(window.isVisible());
        QCOMPARE(window.state(), RecorderWindow::Stopped);
        QTRY_COMPARE(shownCommands(window), (QList<int> { Play, UploadRecording }));
        QCOMPARE(QDir(m_work.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(window.hasUnsentRecording());
    }
};

QTEST_MAIN(TestRecorderWindow)
#include "tst_recorderwindow.moc"
