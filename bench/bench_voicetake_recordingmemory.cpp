// Peak resident memory of the recorder's storage while a recording grows: a pre-made stream goes
// through the recording file at full speed, in the capture's chunk size, and is saved as a wave
// file; the peak after 1 and after 10 minutes of sound must be the same within 1 MB. (The sound
// server delivers in real time only, so the stream stands in for it.)
#include "sound/pulseaudioinput.h"
#include "sound/recordingfile.h"
#include "sound/waveformat.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <vector>

namespace {

// The process's peak resident set, in kB.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir folder;
    RecordingFile recording;
    if (!recording.create(folder.path())) {
        out << "bench_voicetake_recordingmemory: " << recording.error() << '\n';
        return 1;
    }
    std::vector<qint16> chunk(std::size_t(PulseAudioInput::chunkSize() / 2));
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = qint16(8000 * std::sin(double(i) / 7));
    const qint64 chunkBytes = PulseAudioInput::chunkSize();
    long atOneMinute = 0;
    for (int minute = 1; minute <= 10; ++minute) {
        for (qint64 written = 0; written < 60LL * WaveFormat::bytesPerSecond; written += chunkBytes) {
            if (!recording.append(reinterpret_cast<const char*>(chunk.data()), chunkBytes)) {
                out << "bench_voicetake_recordingmemory: " << recording.error() << '\n';
                return 1;
            }
        }
        if (!recording.saveAsWave(folder.filePath(QStringLiteral("take.wav")))) {
            out << "bench_voicetake_recordingmemory: " << recording.error() << '\n';
            return 1;
        }
        if (minute == 1)
            atOneMinute = peakKb();
    }
    const long atTenMinutes = peakKb();
    out << "peak resident memory after 1 minute: " << atOneMinute << " kB, after 10 minutes: " << atTenMinutes
        << " kB; growth " << atTenMinutes - atOneMinute
        << " kB (goal: within 1024 kB): " << (atTenMinutes - atOneMinute <= 1024 ? "met" : "missed") << '\n';
    return 0;
}
