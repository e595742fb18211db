#pragma once

#include "vistrel_core_export.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One body on a thread of its own, started once; the body polls for a stop request or sleeps in
// waitForStop(), which the request cuts short. Owned by one thread, which starts, stops and destroys
// it (never from the body); any thread may request the stop or wait for the end. Destruction requests
// the stop and joins. A body that throws ends as if it had returned; the exception is logged.
class VISTREL_CORE_EXPORT WorkerThread {
public:
    using Body = std::function<void()>;

    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `body` on the thread; false when this thread was started before or `body` is empty.
    bool start(Body body);
    bool isStarted() const;
    // Started and not ended yet.
    bool isRunning() const;

    void requestStop();
    bool stopRequested() const;
    // For the body: sleeps up to `milliseconds`; true as soon as a stop is requested.
    bool waitForStop(int milliseconds);

    bool hasEnded() const;
    // True when the body has returned within `milliseconds`; an unstarted thread never ends.
    bool waitEnded(int milliseconds);
    // Requests the stop and waits for the end. From the body itself it only requests.
    void stop();
    // Calls `notice` once, when the end is recorded (waitEnded() answers true by then): on the body's
    // thread, or at once on the calling thread when it has ended already. A later call replaces an
    // earlier notice that has not run.
    void whenEnded(std::function<void()> notice);

private:
    void run(const Body& body);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_stopRequested = false;
    bool m_ended = false;
    std::function<void()> m_endNotice;
    std::thread m_thread;
};
