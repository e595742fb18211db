// Encoding 60 s of speech-like sound to MP3 through the recorder's encoder, against the lame command
// line with the same settings in the same run: interleaved pairs, the median ratio and its spread.
// The two outputs are compared byte for byte.
#include "sound/mp3encoder.h"
#include "sound/waveformat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Pairs of runs, ours and lame's taking turns to go first, after one unmeasured run of each.
constexpr int rounds = 11;
constexpr int seconds = 60;
// One MPEG-2 layer III frame at 128 kbit/s and 22050 Hz, unpadded.
constexpr int frameBytes = 417;

// Voiced syllables: a pitch with three formants under a syllable envelope, pauses and breath noise.
bool writeSpeechWave(const QString& path)
{
    const int frames = seconds * WaveFormat::sampleRate;
    std::vector<qint16> samples(std::size_t(frames) * WaveFormat::channels);
    QRandomGenerator random(19);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / WaveFormat::sampleRate;
        const double syllable = std::fmod(t, 0.25) / 0.25;
        const double envelope = std::fmod(t, 3.0) < 2.4 ? std::sin(M_PI * syllable) : 0.0;
        const double pitch = 120 + 30 * std::sin(2 * M_PI * 0.7 * t);
        phase += 2 * M_PI * pitch / WaveFormat::sampleRate;
        const double voice = 0.5 * std::sin(phase) + 0.3 * std::sin(phase * 5.8) + 0.15 * std::sin(phase * 19.5);
        const double noise = (random.generateDouble() - 0.5) * 0.02;
        const auto value = qint16(std::clamp(9000 * (envelope * voice + noise), -32000.0, 32000.0));
        samples[2 * i] = value;
        samples[2 * i + 1] = qint16(value * 0.9);
    }
    QFile file(path);
    const qint64 bytes = qint64(samples.size() * sizeof(qint16));
    return file.open(QIODevice::WriteOnly) && file.write(WaveFormat::header(bytes)) == WaveFormat::headerSize
        && file.write(reinterpret_cast<const char*>(samples.data()), bytes) == bytes;
}

// Wall and processor time of one run; the processor time of `who` (this process or its children).
struct Timing {
    double wallMs = -1;
    double cpuMs = -1;
};

double cpuMsOf(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Timing timed(int who, const std::function<bool()>& work)
{
    const double cpuBefore = cpuMsOf(who);
    QElapsedTimer timer;
    timer.start();
    if (!work())
        return {};
    return { double(timer.nsecsElapsed()) / 1e6, cpuMsOf(who) - cpuBefore };
}

struct Spread {
    double median;
    double low;
    double high;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return { values[values.size() / 2], values.front(), values.back() };
}

QString describe(const Spread& s, const char* unit)
{
    return QStringLiteral("median %1%4 (%2-%3)")
        .arg(s.median, 0, 'f', 3)
        .arg(s.low, 0, 'f', 3)
        .arg(s.high, 0, 'f', 3)
        .arg(QLatin1StringView(unit));
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The field of the information tag frame (MPEG-2 stereo: 4 header and 17 side information bytes
// before "Info") that holds byte `at`.
const char* tagFieldAt(qsizetype at)
{
    struct Field {
        qsizetype end;
        const char* name;
    };
    static const Field fields[] = { { 21, "frame header" }, { 141, "Info header and seek table" },
        { 150, "encoder version" }, { 152, "revision, lowpass" }, { 156, "peak" }, { 160, "ReplayGain" },
        { 162, "flags, bit rate" }, { 165, "delay and padding" }, { 169, "misc, gain, preset" },
        { 173, "music length" }, { 175, "music CRC" }, { 177, "tag CRC" } };
    for (const Field& field : fields) {
        if (at < field.end)
            return field.name;
    }
    return "rest of the tag frame";
}

// "byte-identical", "identical apart from the tag frame", or where they part.
QString compareOutputs(const QByteArray& a, const QByteArray& b)
{
    if (a == b)
        return QStringLiteral("byte-identical");
    qsizetype firstDifference = -1;
    qsizetype lastDifference = -1;
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            lastDifference = i;
            firstDifference = firstDifference < 0 ? i : firstDifference;
        }
    }
    const bool withinFrame = qAbs(a.size() - b.size()) <= frameBytes + 1;
    if (a.size() == b.size() && lastDifference <= frameBytes)
        return QStringLiteral("identical apart from the tag frame (from byte %1: %2)")
            .arg(firstDifference)
            .arg(QLatin1StringView(tagFieldAt(firstDifference)));
    return QStringLiteral("DIFFERENT: first differing byte %1, sizes %2 within one frame")
        .arg(firstDifference)
        .arg(withinFrame ? QStringLiteral("are") : QStringLiteral("are NOT"));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (lame.isEmpty()) {
        out << "bench_voicetake_encoding: lame is not installed (scripts/install-deps.sh installs it): no baseline\n";
        return 0;
    }
    // Both read this wave file and write beside it, on the same file system.
    QTemporaryDir folder;
    const QString wave = folder.filePath(QStringLiteral("speech.wav"));
    if (!writeSpeechWave(wave)) {
        out << "bench_voicetake_encoding: the sample could not be written\n";
        return 1;
    }
    const QString ours = folder.filePath(QStringLiteral("ours.mp3"));
    const QString theirs = folder.filePath(QStringLiteral("lame.mp3"));
    // The recorder's settings spelled for the command line. Its defaults give the rest: the original
    // flag (-o would clear it), no CRC (-p), no copyright (-c), the information tag (-t would leave it
    // out), quality 3 (-q) and the fast ReplayGain analysis the encoder also runs. The 12 kHz
    // low-pass lies above the 22.05 kHz output's band either way.
    const QStringList arguments { QStringLiteral("--silent"), QStringLiteral("--cbr"), QStringLiteral("-b"),
        QStringLiteral("128"), QStringLiteral("--resample"), QStringLiteral("22.05"), QStringLiteral("-m"),
        QStringLiteral("j"), QStringLiteral("--nores"), QStringLiteral("--lowpass"), QStringLiteral("12"), wave,
        theirs };
    Mp3Encoder encoder;
    const auto runOurs = [&] {
        QFile::remove(ours);
        return timed(RUSAGE_SELF, [&] { return encoder.encode(wave, ours); });
    };
    const auto runLame = [&] {
        QFile::remove(theirs);
        return timed(RUSAGE_CHILDREN, [&] { return QProcess::execute(lame, arguments) == 0; });
    };

    std::vector<double> oursWall, lameWall, wallRatios, cpuRatios;
    for (int round = -1; round < rounds; ++round) {
        Timing a, b;
        if (round % 2 == 0) {
            a = runOurs();
            b = runLame();
        } else {
            b = runLame();
            a = runOurs();
        }
        if (a.wallMs < 0 || b.wallMs < 0) {
            out << "bench_voicetake_encoding: encoding failed: "
                << (a.wallMs < 0 ? encoder.error() : QStringLiteral("lame ") + arguments.join(u' ')) << '\n';
            return 1;
        }
        if (round < 0)
            continue; // the warm-up: library loaded, wave file cached
        oursWall.push_back(a.wallMs);
        lameWall.push_back(b.wallMs);
        wallRatios.push_back(a.wallMs / b.wallMs);
        cpuRatios.push_back(a.cpuMs / b.cpuMs);
    }
    const Spread ratio = spreadOf(wallRatios);
    out << "60 s of speech to MP3, " << rounds << " interleaved pairs:\n"
        << "  recorder encoder: " << describe(spreadOf(oursWall), " ms") << '\n'
        << "  lame command line, same settings: " << describe(spreadOf(lameWall), " ms") << '\n'
        << "  wall time ratio, pair by pair: " << describe(ratio, "") << '\n'
        << "  processor time ratio, pair by pair: " << describe(spreadOf(cpuRatios), "") << '\n'
        << "ratio (goal <= 1.05): " << QString::number(ratio.median, 'f', 3)
        << (ratio.median <= 1.05 ? " met\n" : " NOT met\n");

    const QByteArray a = contents(ours);
    const QByteArray b = contents(theirs);
    out << "output: " << a.size() << " bytes, lame " << b.size() << " bytes; " << compareOutputs(a, b) << '\n';
    return 0;
}
