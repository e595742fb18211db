#pragma once

// The places for Word conversions of the process: at most `size` LibreOffice conversions run at a
// time, however many items convert; the others wait their turn in the order the system wakes them.
// Any thread; a waiter gives up as soon as its own stop request is set.
#include <condition_variable>
#include <functional>
#include <mutex>

class ConversionSlot {
public:
    static constexpr int size = 2;

    static ConversionSlot& instance();

    // Waits for a free place or for `stopRequested` to answer true (asked a few times a second);
    // true when a place was taken, which release() gives back.
    bool acquire(const std::function<bool()>& stopRequested);
    void release();
    int runningCount() const;

    // Holds a place for its life, when it got one.
    class Turn {
    public:
        explicit Turn(const std::function<bool()>& stopRequested);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        bool isTaken() const { return m_taken; }

    private:
        bool m_taken;
    };

private:
    ConversionSlot() = default;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
};
