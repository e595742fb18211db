#include "imageslot.h"

#include "cancelevent.h"

ImageSlot& ImageSlot::instance()
{
    static ImageSlot slot;
    return slot;
}

bool ImageSlot::acquire(const CancelEvent& cancel)
{
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    m_changed.wait(lock, [&] { return !m_taken || cancel.isSet(); });
    --m_waiting;
    // A cancel that came first wins even when the slot is free as well.
    if (cancel.isSet())
        return false;
    m_taken = true;
    return true;
}

void ImageSlot::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_taken = false;
    }
    m_changed.notify_all();
}

void ImageSlot::wakeWaiters()
{
    // Taking the lock orders the wake after a waiter's look at its cancel event.
    {
        std::lock_guard lock(m_mutex);
    }
    m_changed.notify_all();
}

int ImageSlot::waitingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

ImageSlotHold::~ImageSlotHold()
{
    if (m_held)
        ImageSlot::instance().release();
}

bool ImageSlotHold::acquire(const CancelEvent& cancel)
{
    m_held = ImageSlot::instance().acquire(cancel);
    return m_held;
}
