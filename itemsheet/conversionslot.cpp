/*
 * A process-wide counter under a mutex admits at most `size` conversions at a time; Turn ties
 * acquire and release to its scope.
 */
#include "conversionslot.h"

#include <chrono>

namespace {

// A stop request never notifies the condition variable, so each waiter wakes every 100 ms to ask.
constexpr std::chrono::milliseconds stopPoll(100);

}

ConversionSlot& ConversionSlot::instance()
{
    static ConversionSlot slot;
    return slot;
}

bool ConversionSlot::acquire(const std::function<bool()>& stopRequested)
{
    std::unique_lock lock(m_mutex);
    // A loop, since a woken waiter can find the place already taken.
    while (m_running >= size) {
        if (stopRequested && stopRequested())
            return false;
        m_changed.wait_for(lock, stopPoll);
    }
    ++m_running;
    return true;
}

void ConversionSlot::release()
{
    {
        const std::lock_guard lock(m_mutex);
        --m_running;
    }
    m_changed.notify_one();
}

int ConversionSlot::runningCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_running;
}

ConversionSlot::Turn::Turn(const std::function<bool()>& stopRequested)
    : m_taken(instance().acquire(stopRequested))
{
}

ConversionSlot::Turn::~Turn()
{
    // A Turn that got no place gives nothing back.
    if (m_taken)
        instance().release();
}
