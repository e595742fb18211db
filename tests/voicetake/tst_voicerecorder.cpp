// The recorder's sound device against a real PulseAudio daemon: a tone recorded with a pause, saved
// as a wave file and encoded to MP3; the device errors; a recording cut short by a full disk.
#include "pulsedaemon.h"
#include "sound/mp3encoder.h"
#include "sound/voicerecorder.h"
#include "sound/waveformat.h"
#include "soundcheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int toneHz = 880;
// How far measured lengths may stray from the clock: the server's buffering and the encoder's
// padding frames.
constexpr double lengthToleranceSeconds = 0.35;

double seconds(qint64 bytes) { return double(bytes) / WaveFormat::bytesPerSecond; }

} // namespace

class TestVoiceRecorder : public QObject {
    Q_OBJECT

    PulseDaemon m_daemon { toneHz };
    QTemporaryDir m_folder;

private Q_SLOTS:
    void init() { QVERIFY2(m_daemon.start(), qPrintable(m_daemon.startError())); }

    void recordsToneWithPauseIntoMp3()
    {
        VoiceRecorder recorder;
        QVERIFY2(recorder.start(m_folder.path()), qPrintable(recorder.reason()));
        QCOMPARE(recorder.state(), VoiceRecorder::State::Recording);
        // The null sink's monitor takes a moment to deliver its first sound; the clock starts then.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordedBytes() > 0, 10000);
        QTest::qWait(1500);
        recorder.pause();
        QTest::qWait(1000);
        const qint64 beforeResume = recorder.recordedBytes();
        QTest::qWait(300);
        QCOMPARE(recorder.recordedBytes(), beforeResume); // nothing is kept while paused
        recorder.resume();
        QTest::qWait(1500);
        recorder.stop();
        QCOMPARE(recorder.state(), VoiceRecorder::State::Stopped);
        // Nothing of the recording is left in the folder under a name while it is made.
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files).size(), 0);

        const double recorded = seconds(recorder.recordedBytes());
        QVERIFY2(qAbs(recorded - 3.0) < lengthToleranceSeconds, qPrintable(QString::number(recorded)));

        const QString wavePath = m_folder.filePath(u"take.wav"_s);
        QVERIFY2(recorder.saveWave(wavePath), qPrintable(recorder.reason()));
        QFile wave(wavePath);
        QVERIFY(wave.open(QIODevice::ReadOnly));
        QCOMPARE(wave.size(), WaveFormat::headerSize + recorder.recordedBytes());
        QCOMPARE(WaveFormat::dataSizeOf(wave.read(WaveFormat::headerSize)), recorder.recordedBytes());

        const QString mp3Path = wavePath + u".mp3"_s;
        Mp3Encoder encoder;
        QVERIFY2(encoder.encode(wavePath, mp3Path), qPrintable(encoder.error()));
        const SoundCheck::Decoded decoded = SoundCheck::decodeMp3(mp3Path);
        QCOMPARE(decoded.sampleRate, Mp3Encoder::outputSampleRate);
        QCOMPARE(decoded.channels, WaveFormat::channels);
        const double decodedSeconds = double(decoded.left.size()) / decoded.sampleRate;
        QVERIFY2(qAbs(decodedSeconds - 3.0) < lengthToleranceSeconds, qPrintable(QString::number(decodedSeconds)));
        const double frequency = SoundCheck::strongestFrequency(decoded.left, decoded.sampleRate);
        QVERIFY2(qAbs(frequency - toneHz) < 5, qPrintable(QString::number(frequency)));

        // The recording stays after saving: it plays, and a second save gives the same file.
        QVERIFY(recorder.play());
        QVERIFY(recorder.saveWave(m_folder.filePath(u"again.wav"_s)));
        QCOMPARE(QFileInfo(m_folder.filePath(u"again.wav"_s)).size(), wave.size());
    }

    void deviceErrors_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("failure");
        QTest::newRow("no server") << u"stopped"_s << int(PulseAudioInput::Failure::NoServer);
        QTest::newRow("no source") << u"PULSE_SOURCE"_s << int(PulseAudioInput::Failure::NoSource);
        QTest::newRow("access refused") << u"PULSE_COOKIE"_s << int(PulseAudioInput::Failure::AccessRefused);
    }

    void deviceErrors()
    {
        QFETCH(QString, setting);
        QFETCH(int, failure);
        const QByteArray server = qgetenv("PULSE_SERVER");
        const QByteArray cookie = qgetenv("PULSE_COOKIE");
        QTemporaryFile wrongCookie;
        if (setting == u"stopped"_s) {
            m_daemon.stop();
        } else if (setting == u"PULSE_SOURCE"_s) {
            qputenv("PULSE_SOURCE", "no_such_source");
        } else {
            QVERIFY(wrongCookie.open());
            wrongCookie.write(QByteArray(256, 'x'));
            wrongCookie.flush();
            qputenv("PULSE_SERVER", "tcp:127.0.0.1:" + QByteArray::number(m_daemon.tcpPort()));
            qputenv("PULSE_COOKIE", QFile::encodeName(wrongCookie.fileName()));
        }
        const auto restore = qScopeGuard([&] {
            qunsetenv("PULSE_SOURCE");
            qputenv("PULSE_SERVER", server);
            qputenv("PULSE_COOKIE", cookie);
        });

        VoiceRecorder recorder;
        QVERIFY(!recorder.start(m_folder.path()));
        QCOMPARE(int(recorder.failure()), failure);
        QVERIFY(!recorder.reason().isEmpty());
        QCOMPARE(recorder.state(), VoiceRecorder::State::Closed);
        QVERIFY(!recorder.play());
    }

    void fullDiskKeepsWhatWasWritten()
    {
        // A file size limit makes every write past it fail as a full disk would.
        constexpr rlim_t limit = 64 * 1024;
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = limit;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        auto restore = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &old); });

        VoiceRecorder recorder;
        QSignalSpy interrupted(&recorder, &VoiceRecorder::interrupted);
        QVERIFY2(recorder.start(m_folder.path()), qPrintable(recorder.reason()));
        QVERIFY(interrupted.wait(5000));
        QCOMPARE(recorder.state(), VoiceRecorder::State::Stopped);
        QVERIFY(!interrupted.first().first().toString().isEmpty());
        const qint64 kept = recorder.recordedBytes();
        QVERIFY(kept > 0 && kept <= qint64(limit));
        QCOMPARE(kept % WaveFormat::blockAlign, 0);

        restore.dismiss();
        setrlimit(RLIMIT_FSIZE, &old);
        const QString wavePath = m_folder.filePath(u"cut.wav"_s);
        QVERIFY2(recorder.saveWave(wavePath), qPrintable(recorder.reason()));
        QCOMPARE(QFileInfo(wavePath).size(), WaveFormat::headerSize + kept);
    }
};

QTEST_GUILESS_MAIN(TestVoiceRecorder)
#include "tst_voicerecorder.moc"
