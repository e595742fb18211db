#pragma once

// Plays a recording from its start on the default sound output, on a thread of its own, without
// the caller waiting. Owned by the GUI thread; the recording file must outlive it. A playback that
// cannot start or breaks off ends silently: nothing is lost by it.
#include "core/workerthread.h"

#include <memory>

class RecordingFile;

class RecordingPlayer {
public:
    explicit RecordingPlayer(const RecordingFile& recording);
    ~RecordingPlayer();

    // Starts from the beginning, ending a playback that still runs.
    void play();
    // Ends a playback that runs and waits for it.
    void stop();
    bool isPlaying() const { return m_thread && !m_thread->hasEnded(); }

private:
    void run(WorkerThread& thread) const;

    const RecordingFile& m_recording;
    std::unique_ptr<WorkerThread> m_thread;
};
