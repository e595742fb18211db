// Encoding 60 s of speech-like sound to MP3 through the recorder's encoder, against the lame command
// line with the same settings in the same run (median of 5 rounds each); the two outputs are
// compared byte for byte.
#include "mp3encoder.h"
#include "waveformat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int rounds = 5;
constexpr int seconds = 60;
// One MPEG-2 layer III frame at 128 kbit/s and 22050 Hz, padded.
constexpr int frameBytes = 418;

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

double medianMs(const std::function<bool()>& work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        if (!work())
            return -1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir folder;
    const QString wave = folder.filePath(QStringLiteral("speech.wav"));
    if (!writeSpeechWave(wave)) {
        out << "bench_voicetake_encoding: the sample could not be written\n";
        return 1;
    }
    const QString ours = folder.filePath(QStringLiteral("ours.mp3"));
    Mp3Encoder encoder;
    const double oursMs = medianMs([&] { return encoder.encode(wave, ours); });
    if (oursMs < 0) {
        out << "bench_voicetake_encoding: encoding failed: " << encoder.error() << '\n';
        return 1;
    }
    out << "recorder encoder, 60 s of speech: " << oursMs << " ms\n";

    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (lame.isEmpty()) {
        out << "lame is not installed (scripts/install-deps.sh installs it): no baseline\n";
        return 0;
    }
    const QString theirs = folder.filePath(QStringLiteral("lame.mp3"));
    // The same settings: constant 128 kbit/s, 22.05 kHz, joint stereo, no reservoir, the voice
    // low-pass; original flag, no CRC, private or copyright bit are lame's defaults. The command line
    // ignores "--noshort" (a developer switch), so short blocks are the one setting it cannot match.
    const QStringList arguments { QStringLiteral("--silent"), QStringLiteral("--cbr"), QStringLiteral("-b"),
        QStringLiteral("128"), QStringLiteral("--resample"), QStringLiteral("22.05"), QStringLiteral("-m"),
        QStringLiteral("j"), QStringLiteral("--nores"), QStringLiteral("--lowpass"), QStringLiteral("12"), wave,
        theirs };
    const double lameMs = medianMs([&] { return QProcess::execute(lame, arguments) == 0; });
    out << "lame command line, same settings: " << lameMs << " ms\n";
    out << "ratio (goal <= 1.05): " << oursMs / lameMs << '\n';

    const QByteArray a = contents(ours);
    const QByteArray b = contents(theirs);
    qsizetype differing = 0;
    qsizetype firstDifference = -1;
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a[i] != b[i] && firstDifference < 0)
            firstDifference = i;
        differing += a[i] != b[i];
    }
    out << "output: " << a.size() << " bytes, lame " << b.size() << " bytes; "
        << (a == b ? QStringLiteral("byte-identical")
                   : QStringLiteral("%1 bytes differ from byte %3 on, sizes within one frame: %2")
                         .arg(differing)
                         .arg(qAbs(a.size() - b.size()) <= frameBytes ? QStringLiteral("yes") : QStringLiteral("no"))
                         .arg(firstDifference))
        << '\n';
    return 0;
}
