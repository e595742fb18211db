// The MP3 encoding of a recording's wave file: the frames' settings, the information tag, the same
// file as the lame command line makes with these settings, an empty recording, and the failures
// that must leave no MP3 file behind.
#include "sound/mp3encoder.h"
#include "sound/waveformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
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

quint32 bigEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | uchar(bytes.at(at + i));
    return value;
}

// The information tag's checksum: CRC-16 with the polynomial 0x8005, bits reflected, starting at 0.
quint32 crc16(QByteArrayView bytes)
{
    quint32 crc = 0;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        // 2 s at 576 samples a frame, plus the tag and the encoder's padding frames.
        QVERIFY2(frames >= 2 * 22050 / 576 && frames <= 2 * 22050 / 576 + 6, qPrintable(QString::number(frames)));

        // The first frame is the information tag of a constant bit rate file (MPEG-2 stereo: 4 header
        // and 17 side information bytes before it), finished once the whole file was known.
        const QByteArray tag = mp3.left(frameBytes(headerAt(mp3, 0)));
        QCOMPARE(tag.mid(21, 4), "Info");
        QCOMPARE(tag.mid(141, 5), "LAME3");
        const struct {
            const char* field;
            qsizetype at;
            int size;
            quint32 expected;
            quint32 mask = 0xFFFFFFFF;
        } fields[] = {
            { "frames after the tag", 29, 4, quint32(frames - 1) },
            { "file size", 33, 4, quint32(mp3.size()) },
            { "music length", 169, 4, quint32(mp3.size()) },
            { "music CRC", 173, 2, crc16(QByteArrayView(mp3).sliced(tag.size())) },
            { "tag CRC", 175, 2, crc16(QByteArrayView(tag).first(175)) },
            { "ReplayGain kind: radio", 156, 1, 0x20, 0xE0 },
        };
        for (const auto& f : fields) {
            const quint32 value = bigEndian(tag, f.at, f.size) & f.mask;
            QVERIFY2(value == f.expected,
                qPrintable(u"%1: %2, expected %3"_s.arg(QLatin1StringView(f.field)).arg(value).arg(f.expected)));
        }
    }

    // The settings spelled for the lame command line; its defaults give the original flag, no CRC,
    // the information tag, quality 3 and the ReplayGain analysis.
    void sameFileAsTheLameCommandLine()
    {
        const QString lame = QStandardPaths::findExecutable(u"lame"_s);
        QVERIFY2(!lame.isEmpty(), "lame is not installed (scripts/install-deps.sh installs it)");
        const QString wave = m_folder.filePath(u"same.wav"_s);
        QVERIFY(writeToneWave(wave, 1.5));
        Mp3Encoder encoder;
        QVERIFY2(encoder.encode(wave, wave + u".mp3"_s), qPrintable(encoder.error()));
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(lame,
            { u"--silent"_s, u"--cbr"_s, u"-b"_s, u"128"_s, u"--resample"_s, u"22.05"_s, u"-m"_s, u"j"_s, u"--nores"_s,
                u"--lowpass"_s, u"12"_s, wave, wave + u".lame.mp3"_s });
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray ours = contents(wave + u".mp3"_s);
        const QByteArray theirs = contents(wave + u".lame.mp3"_s);
        QCOMPARE(ours.size(), theirs.size());
        const auto [differs, same] = std::mismatch(ours.cbegin(), ours.cend(), theirs.cbegin());
        QVERIFY2(differs == ours.cend(), qPrintable(u"first difference at byte %1"_s.arg(differs - ours.cbegin())));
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
