/*
 * Opens a PulseAudio simple record stream in the recorder's sample format and reads blocking
 * chunks from it. Library error codes are turned into the Failure groups, with the library's own
 * text as the reason.
 */
#include "sound/pulseaudioinput.h"

#include "sound/waveformat.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace {

constexpr int readsPerSecond = 20;
const char applicationName[] = "Vistrel Recorder";
const char streamName[] = "Voice recording";

pa_sample_spec recorderFormat()
{
    pa_sample_spec format {};
    format.format = PA_SAMPLE_S16LE;
    format.rate = WaveFormat::sampleRate;
    format.channels = WaveFormat::channels;
    return format;
}

} // namespace

PulseAudioInput::~PulseAudioInput()
{
    if (m_stream)
        pa_simple_free(m_stream);
}

qint64 PulseAudioInput::chunkSize() { return WaveFormat::bytesPerSecond / readsPerSecond; }

bool PulseAudioInput::open()
{
    const pa_sample_spec format = recorderFormat();
    // Small fragments, so a read returns soon after the sound was taken and a stop is quick.
    pa_buffer_attr buffering {};
    // -1 leaves the maximum buffer to the server; the fragment size equals one read, a twentieth
    // of a second of sound.
    buffering.maxlength = uint32_t(-1);
    buffering.fragsize = uint32_t(chunkSize());
    int error = 0;
    m_stream = pa_simple_new(
        nullptr, applicationName, PA_STREAM_RECORD, nullptr, streamName, &format, nullptr, &buffering, &error);
    if (!m_stream)
        fail(error);
    return m_stream != nullptr;
}

bool PulseAudioInput::read(char* data, qint64 size)
{
    int error = 0;
    // A read on a stream that never opened leaves error at 0, which falls to Other.
    if (!m_stream || pa_simple_read(m_stream, data, size_t(size), &error) < 0) {
        fail(error);
        return false;
    }
    return true;
}

void PulseAudioInput::fail(int error)
{
    // Codes are grouped as an unreachable server, a missing source, refused access, and everything
    // else.
    switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_CONNECTIONTERMINATED:
        m_failure = Failure::NoServer;
        break;
    case PA_ERR_NOENTITY:
        m_failure = Failure::NoSource;
        break;
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
        m_failure = Failure::AccessRefused;
        break;
    default:
        m_failure = Failure::Other;
        break;
    }
    m_reason = QString::fromLocal8Bit(pa_strerror(error));
}
