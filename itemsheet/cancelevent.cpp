/*
 * Stores the flag before waking image-slot waiters, so they see it.
 */
#include "cancelevent.h"

#include "imageslot.h"

void CancelEvent::set()
{
    m_set.store(true);
    ImageSlot::instance().wakeWaiters();
}
