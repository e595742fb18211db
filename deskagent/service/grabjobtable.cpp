#include "grabjobtable.h"

#include <limits>

GrabJobTable::Id GrabJobTable::open()
{
    do {
        // Wraps past the largest identifier instead of overflowing.
        m_lastId = m_lastId == std::numeric_limits<Id>::max() ? 1 : m_lastId + 1;
    } while (m_jobs.count(m_lastId) != 0);
    m_jobs.emplace(m_lastId, std::make_unique<GrabJob>());
    return m_lastId;
}

GrabJob* GrabJobTable::find(Id id) const
{
    const auto found = m_jobs.find(id);
    return found == m_jobs.end() ? nullptr : found->second.get();
}

std::unique_ptr<GrabJob> GrabJobTable::take(Id id)
{
    const auto found = m_jobs.find(id);
    if (found == m_jobs.end())
        return nullptr;
    std::unique_ptr<GrabJob> job = std::move(found->second);
    m_jobs.erase(found);
    return job;
}
