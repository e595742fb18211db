// The MP3 encoding of a recording's wave file: the frames' settings, the information tag, an empty
// recording, and the failures that must leave no MP3 file behind.
#include "mp3encoder.h"
#include "waveformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// A wave file of a `seconds` long tone in the recorder's format.
bool writeToneWave(const QString& path, double seconds)
{
    const int frames = int(seconds * WaveFormat::sampleRate);
    QByteArray samples(qsizetype(frames) * WaveFormat::blockAlign, Qt::Uninitialized);
    auto* values = reinterpret_cast<qint16*>(samples.data());
    for (int i = 0; i < frames; ++i)
        values[2 * i] = values[2 * i + 1] = qint16(9000 * std::sin(2 * M_PI * 440 * i / WaveFormat::sampleRate));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(WaveFormat::header(samples.size()) + samples) > 0;
}

// The fields of an MPEG audio frame header.
struct FrameHeader {
    quint32 bits = 0;
    bool isSync() const { return (bits >> 21) == 0x7FF; }
    int versionId() const { return (bits >> 19) & 3; } // 3: MPEG-1, 2: MPEG-2
    int layer() const { return (bits >> 17) & 3; } // 1: layer III
    bool hasCrc() const { return ((bits >> 16) & 1) == 0; }
    int bitRateIndex() const { return (bits >> 12) & 15; }
    int sampleRateIndex() const { return (bits >> 10) & 3; }
    int padding() const { return (bits >> 9) & 1; }
    int privateBit() const { return (bits >> 8) & 1; }
    int mode() const { return (bits >> 6) & 3; } // 1: joint stereo
    int copyright() const { return (bits >> 3) & 1; }
    int original() const { return (bits >> 2) & 1; }
};

FrameHeader headerAt(const QByteArray& bytes, qsizetype at)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return { quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3] };
}

// MPEG-2 layer III at 22050 Hz: bit rate index 12 is 128 kbit/s, a frame is 576 samples.
constexpr int mpeg2 = 2;
constexpr int layerThree = 1;
constexpr int index128 = 12;
constexpr int index22050 = 0;
int frameBytes(const FrameHeader& header) { return 72 * 128000 / 22050 + header.padding(); }

} // namespace

class TestMp3Encoder : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

private Q_SLOTS:
    void framesCarryTheSettingsAndTheInformationTag()
    {
        const QString wave = m_folder.filePath(u"tone.wav"_s);
        QVERIFY(writeToneWave(wave, 2.0));
        Mp3Encoder encoder;
        QVERIFY2(encoder.encode(wave, wave + u".mp3"_s), qPrintable(encoder.error()));
        QFile file(wave + u".mp3"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray mp3 = file.readAll();

        int frames = 0;
        qsizetype at = 0;
        while (at + 4 <= mp3.size()) {
            const FrameHeader header = headerAt(mp3, at);
            QVERIFY2(header.isSync(), qPrintable(u"no frame at %1"_s.arg(at)));
            QCOMPARE(header.versionId(), mpeg2);
            QCOMPARE(header.layer(), layerThree);
            QCOMPARE(header.bitRateIndex(), index128);
            QCOMPARE(header.sampleRateIndex(), index22050);
            QCOMPARE(header.mode(), 1);
            QCOMPARE(header.original(), 1);
            QVERIFY(!header.hasCrc());
            QCOMPARE(header.privateBit(), 0);
            QCOMPARE(header.copyright(), 0);
            at += frameBytes(header);
            ++frames;
        }
        QCOMPARE(at, mp3.size()); // nothing but whole frames
        // The first frame is the information tag of a constant bit rate file, written by the encoder.
        const QByteArray first = mp3.left(frameBytes(headerAt(mp3, 0)));
        QVERIFY(first.contains("Info"));
        QVERIFY(first.contains("LAME"));
        // 2 s at 576 samples a frame, plus the tag and the encoder's padding frames.
        QVERIFY2(frames >= 2 * 22050 / 576 && frames <= 2 * 22050 / 576 + 6, qPrintable(QString::number(frames)));
    }

    void emptyRecordingMakesAnMp3()
    {
        const QString wave = m_folder.filePath(u"empty.wav"_s);
        QVERIFY(writeToneWave(wave, 0));
        QCOMPARE(QFileInfo(wave).size(), WaveFormat::headerSize);
        Mp3Encoder encoder;
        QVERIFY2(encoder.encode(wave, wave + u".mp3"_s), qPrintable(encoder.error()));
        QVERIFY(QFileInfo(wave + u".mp3"_s).size() > 0);
    }

    void failuresLeaveNoMp3_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("missing encoder library") << u"library"_s;
        QTest::newRow("no wave file") << u"missing wave"_s;
        QTest::newRow("not a wave file") << u"not wave"_s;
        QTest::newRow("other wave format") << u"mono"_s;
        QTest::newRow("mp3 cannot be made") << u"folder"_s;
        QTest::newRow("disk full while writing") << u"full"_s;
    }

    void failuresLeaveNoMp3()
    {
        QFETCH(QString, failure);
        const QString wave = m_folder.filePath(failure + u".wav"_s);
        QString mp3 = wave + u".mp3"_s;
        QVERIFY(writeToneWave(wave, 0.5));
        rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        auto restore = qScopeGuard([&] {
            qunsetenv("VISTREL_LAME_LIBRARY");
            setrlimit(RLIMIT_FSIZE, &old);
        });
        if (failure == u"library"_s) {
            qputenv("VISTREL_LAME_LIBRARY", QFile::encodeName(m_folder.filePath(u"gone/libmp3lame.so.0"_s)));
        } else if (failure == u"missing wave"_s) {
            QVERIFY(QFile::remove(wave));
        } else if (failure == u"not wave"_s || failure == u"mono"_s) {
            QFile file(wave);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (failure == u"mono"_s) {
                file.seek(22);
                file.write(QByteArray("\x01\x00", 2));
            } else {
                file.write("ID3 this is no wave file at all, only some text that is long enough");
            }
        } else if (failure == u"folder"_s) {
            mp3 = m_folder.filePath(u"no such folder/take.mp3"_s);
        } else {
            // Writes past this size fail as on a full disk, once part of the MP3 is out.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            small.rlim_cur = 4096;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const QByteArray before = [&] {
            QFile file(wave);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        Mp3Encoder encoder;
        QVERIFY(!encoder.encode(wave, mp3));
        QVERIFY(!encoder.error().isEmpty());
        QVERIFY(!QFile::exists(mp3));
        QCOMPARE(QDir(m_folder.path()).entryList({ u"*.mp3*"_s }, QDir::Files).filter(failure), QStringList());
        if (failure != u"missing wave"_s) {
            QFile file(wave);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before); // the wave file stays as it was
        }
    }
};

QTEST_GUILESS_MAIN(TestMp3Encoder)
#include "tst_mp3encoder.moc"
