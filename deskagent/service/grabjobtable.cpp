/*
 * Keeps the open grab jobs in an ordered map keyed by identifier, each entry with the owner that
 * opened it. open hands out identifiers counting up from 1. find and take match both the
 * identifier and the owner, while countOwnedBy and dropOwnedBy match the owner alone.
 */
#include "service/grabjobtable.h"

#include <algorithm>
#include <limits>

GrabJobTable::Id GrabJobTable::open(const QString& owner)
{
    // The loop skips any identifier still in use, so after wrapping, a job that has been open a
    // long time keeps its number.
    do {
        // Wraps past the largest identifier instead of overflowing.
        m_lastId = m_lastId == std::numeric_limits<Id>::max() ? 1 : m_lastId + 1;
    } while (m_jobs.count(m_lastId) != 0);
    m_jobs.emplace(m_lastId, OpenJob { owner, std::make_unique<GrabJob>() });
    return m_lastId;
}

GrabJob* GrabJobTable::find(Id id, const QString& owner) const
{
    const auto found = m_jobs.find(id);
    // An owner mismatch gives the same null as a missing identifier, so a caller cannot tell
    // another client's job from none.
    return found == m_jobs.end() || found->second.owner != owner ? nullptr : found->second.job.get();
}

std::unique_ptr<GrabJob> GrabJobTable::take(Id id, const QString& owner)
{
    const auto found = m_jobs.find(id);
    if (found == m_jobs.end() || found->second.owner != owner)
        return nullptr;
    std::unique_ptr<GrabJob> job = std::move(found->second.job);
    // The job is moved out before its entry is erased, so erasing the entry does not destroy it.
    m_jobs.erase(found);
    return job;
}

qsizetype GrabJobTable::countOwnedBy(const QString& owner) const
{
    return std::count_if(
        m_jobs.cbegin(), m_jobs.cend(), [&owner](const auto& entry) { return entry.second.owner == owner; });
}

void GrabJobTable::dropOwnedBy(const QString& owner)
{
    std::erase_if(m_jobs, [&owner](const auto& entry) { return entry.second.owner == owner; });
}
