/*
 * Drives one recording. start() makes the sample file and opens the sound source; a capture thread
 * then reads chunks, measures their peak level and appends them unless paused. Failures on that
 * thread are posted to the object's own thread, where onCaptureFailed() ends the capture and emits
 * interrupted(). After a stop the file stays for play() and saveWave() until close() or the next
 * start() releases it.
 */
#include "sound/voicerecorder.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The loudest of the 16-bit samples in `chunk`, as a percentage of full scale.
int peakPercent(const QByteArray& chunk)
{
    int peak = 0;
    // Steps over 16-bit samples and ignores an odd last byte; a peak of 16384 gives 50, and -32768
    // gives 100.
    for (qsizetype at = 0; at + 1 < chunk.size(); at += 2) {
        qint16 sample;
        std::memcpy(&sample, chunk.constData() + at, sizeof sample);
        peak = std::max(peak, std::abs(int(sample)));
    }
    return peak * 100 / 32768;
}

} // namespace

VoiceRecorder::VoiceRecorder(QObject* parent)
    : QObject(parent)
{
}

VoiceRecorder::~VoiceRecorder() { close(); }

bool VoiceRecorder::start(const QString& folder)
{
    // A new start releases the previous recording first; if a step below fails, the recorder stays
    // Closed.
    close();
    m_failure = PulseAudioInput::Failure::None;
    m_reason.clear();
    auto file = std::make_unique<RecordingFile>();
    if (!file->create(folder)) {
        m_failure = PulseAudioInput::Failure::Other;
        m_reason = file->error();
        return false;
    }
    auto input = std::make_unique<PulseAudioInput>();
    if (!input->open()) {
        m_failure = input->failure();
        m_reason = input->reason();
        return false;
    }
    // Members are set only after both steps succeed, so a failure leaves no half-open source or
    // file behind.
    m_file = std::move(file);
    m_input = std::move(input);
    m_paused = false;
    m_capture = std::make_unique<WorkerThread>();
    WorkerThread& thread = *m_capture;
    thread.start([this, &thread] { capture(thread); });
    m_state = State::Recording;
    return true;
}

void VoiceRecorder::capture(WorkerThread& thread)
{
    QByteArray chunk(PulseAudioInput::chunkSize(), Qt::Uninitialized);
    while (!thread.stopRequested()) {
        if (!m_input->read(chunk.data(), chunk.size())) {
            // The reason is copied on this thread, and the call is queued to the object's thread,
            // so the state changes only there.
            QMetaObject::invokeMethod(
                this, [this, reason = m_input->reason()] { onCaptureFailed(reason); }, Qt::QueuedConnection);
            return;
        }
        m_level = peakPercent(chunk);
        // While paused the source keeps running and its sound is dropped, so a resume needs no new
        // connection that could fail.
        if (m_paused.load())
            continue;
        if (!m_file->append(chunk.constData(), chunk.size())) {
            QMetaObject::invokeMethod(
                this, [this, reason = m_file->error()] { onCaptureFailed(reason); }, Qt::QueuedConnection);
            return;
        }
    }
}

void VoiceRecorder::onCaptureFailed(const QString& reason)
{
    // A stop or close may come before this queued call arrives; the call is then dropped.
    if (m_state != State::Recording && m_state != State::Paused)
        return;
    endCapture();
    m_state = State::Stopped;
    m_reason = reason;
    Q_EMIT interrupted(reason);
}

void VoiceRecorder::pause()
{
    if (m_state == State::Recording) {
        m_paused = true;
        m_state = State::Paused;
    }
}

void VoiceRecorder::resume()
{
    if (m_state == State::Paused) {
        m_paused = false;
        m_state = State::Recording;
    }
}

void VoiceRecorder::stop()
{
    if (m_state != State::Recording && m_state != State::Paused)
        return;
    endCapture();
    m_state = State::Stopped;
}

// The capture thread is joined before the input it reads from is freed.
void VoiceRecorder::endCapture()
{
    m_level = 0;
    if (m_capture)
        m_capture->stop();
    m_capture.reset();
    m_input.reset();
}

bool VoiceRecorder::play()
{
    if (m_state != State::Stopped)
        return false;
    // Made on first play and bound to the current file; close() frees the player before the file
    // it reads.
    if (!m_player)
        m_player = std::make_unique<RecordingPlayer>(*m_file);
    m_player->play();
    return true;
}

void VoiceRecorder::stopPlaying()
{
    if (m_player)
        m_player->stop();
}

bool VoiceRecorder::saveWave(const QString& path)
{
    if (m_state != State::Stopped) {
        m_reason = QStringLiteral("there is no finished recording");
        return false;
    }
    if (!m_file->saveAsWave(path)) {
        m_reason = m_file->error();
        return false;
    }
    return true;
}

void VoiceRecorder::close()
{
    endCapture();
    m_player.reset();
    m_file.reset();
    m_state = State::Closed;
}
