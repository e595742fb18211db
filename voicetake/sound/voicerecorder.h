#pragma once

// The recorder's sound device: one recording at a time from the default source, streamed to a
// temporary file (never held in memory), paused, resumed, stopped, played from its start and saved
// as a wave file. Lives on the GUI thread; the capture runs on a thread of its own that reports by
// queued calls. Failures come back as a kind and the server's or the system's reason.
#include "core/workerthread.h"
#include "sound/pulseaudioinput.h"
#include "sound/recordingfile.h"
#include "sound/recordingplayer.h"

#include <QObject>

#include <atomic>
#include <memory>

class VoiceRecorder : public QObject {
    Q_OBJECT

public:
    enum class State { Closed, Recording, Paused, Stopped };

    explicit VoiceRecorder(QObject* parent = nullptr);
    ~VoiceRecorder() override;

    State state() const { return m_state; }

    // Opens the default source with a new, empty recording whose samples go to a temporary file in
    // `folder`, and starts recording. False with failure() and reason() when the source or the file
    // cannot be had; the recorder is closed then.
    bool start(const QString& folder);
    void pause();
    void resume();
    // Ends the recording; it stays for playing and saving.
    void stop();
    // Plays the recording from its start without waiting; false when there is none.
    bool play();
    bool isPlaying() const { return m_player && m_player->isPlaying(); }
    // Ends a playback that runs.
    void stopPlaying();
    // Writes the recording as a wave file; false with reason() when that fails (the recording stays).
    bool saveWave(const QString& path);
    // Drops the recording.
    void close();

    PulseAudioInput::Failure failure() const { return m_failure; }
    QString reason() const { return m_reason; }
    // Bytes of samples recorded so far.
    qint64 recordedBytes() const { return m_file ? m_file->size() : 0; }
    // The loudest sample of the sound last heard while recording, 0 (silence) to 100 (full scale).
    int level() const { return m_level.load(); }

Q_SIGNALS:
    // The recording stopped by itself (the disk is full, the server went away); what was recorded
    // before is kept and the recorder is stopped.
    void interrupted(const QString& reason);

private:
    void capture(WorkerThread& thread);
    void onCaptureFailed(const QString& reason);
    void endCapture();

    State m_state = State::Closed;
    std::unique_ptr<RecordingFile> m_file;
    std::unique_ptr<PulseAudioInput> m_input;
    std::unique_ptr<WorkerThread> m_capture;
    std::unique_ptr<RecordingPlayer> m_player;
    std::atomic<bool> m_paused { false };
    std::atomic<int> m_level { 0 };
    PulseAudioInput::Failure m_failure = PulseAudioInput::Failure::None;
    QString m_reason;
};
