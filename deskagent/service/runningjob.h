#pragma once

#include <QtGlobal>

#include <functional>

// What the session keeps of a running upload job: whether its thread has ended, and how far it got.
class RunningJob {
public:
    virtual ~RunningJob() = default;
    // True once the job's thread has ended; waits at most `milliseconds` for it.
    virtual bool waitEnded(int milliseconds) = 0;
    // Calls `notice` once the job's thread has ended (on that thread, or at once when it has ended
    // already); waitEnded() answers true by then.
    virtual void notifyWhenEnded(std::function<void()> notice) = 0;
    virtual int itemCount() const = 0;
    // Items finished, successfully or not.
    virtual int itemsDone() const = 0;
    virtual qint64 totalBytes() const = 0;
    virtual qint64 sentBytes() const = 0;
};
