/*
 * Plays the recording file from its start on a worker thread through a PulseAudio simple playback
 * stream. play() and stop() run on the owner's thread, and each first ends and joins any earlier
 * playback thread.
 */
#include "sound/recordingplayer.h"

#include "sound/pulseaudioinput.h"
#include "sound/recordingfile.h"
#include "sound/waveformat.h"

#include <QByteArray>

#include <pulse/simple.h>

namespace {

const char applicationName[] = "Vistrel Recorder";
const char streamName[] = "Voice recording playback";

} // namespace

RecordingPlayer::RecordingPlayer(const RecordingFile& recording)
    : m_recording(recording)
{
}

// Joining the thread here keeps run() from using this object or the file after destruction.
RecordingPlayer::~RecordingPlayer() { stop(); }

void RecordingPlayer::play()
{
    stop();
    m_thread = std::make_unique<WorkerThread>();
    WorkerThread& thread = *m_thread;
    thread.start([this, &thread] { run(thread); });
}

void RecordingPlayer::stop()
{
    if (m_thread)
        m_thread->stop();
    m_thread.reset();
}

void RecordingPlayer::run(WorkerThread& thread) const
{
    pa_sample_spec format {};
    format.format = PA_SAMPLE_S16LE;
    format.rate = WaveFormat::sampleRate;
    format.channels = WaveFormat::channels;
    int error = 0;
    pa_simple* output = pa_simple_new(
        nullptr, applicationName, PA_STREAM_PLAYBACK, nullptr, streamName, &format, nullptr, nullptr, &error);
    if (!output)
        return;
    QByteArray chunk(PulseAudioInput::chunkSize(), Qt::Uninitialized);
    qint64 offset = 0;
    bool playing = true;
    while (playing && !thread.stopRequested()) {
        // The loop ends on 0 at the end of the samples, on -1 from a read error, or on a failed
        // write.
        const qint64 got = m_recording.read(offset, chunk.data(), chunk.size());
        playing = got > 0 && pa_simple_write(output, chunk.constData(), size_t(got), &error) == 0;
        offset += qMax<qint64>(got, 0);
    }
    // A stop discards sound still queued, so playback ends at once; a natural end waits until the
    // queued sound has played.
    if (thread.stopRequested())
        pa_simple_flush(output, &error);
    else
        pa_simple_drain(output, &error);
    pa_simple_free(output);
}
