#pragma once

// The one image slot of the process: at most one picture is decoded and shrunk at a time, however
// many item controls prepare pictures, which bounds the memory many photos take. Any thread may
// take and give back the slot; a waiter gives up when its own cancel event is set.
#include <condition_variable>
#include <mutex>

class CancelEvent;

class ImageSlot {
public:
    static ImageSlot& instance();

    // Waits without time limit for the slot or for `cancel`, whichever comes first; true when the
    // slot was taken (the caller must give it back with release()), false when cancelled.
    bool acquire(const CancelEvent& cancel);
    void release();
    // Wakes the waiters so that they look at their cancel events again.
    void wakeWaiters();

    // How many callers wait in acquire() right now.
    int waitingCount() const;

private:
    ImageSlot() = default;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_taken = false;
    int m_waiting = 0;
};

// Holds the slot for one scope.
class ImageSlotHold {
public:
    ImageSlotHold() = default;
    ~ImageSlotHold();
    ImageSlotHold(const ImageSlotHold&) = delete;
    ImageSlotHold& operator=(const ImageSlotHold&) = delete;

    bool acquire(const CancelEvent& cancel);

private:
    bool m_held = false;
};
