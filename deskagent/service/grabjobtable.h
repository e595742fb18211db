#pragma once

#include "grabjob.h"

#include <map>
#include <memory>

// The grab jobs an automation client is still filling, by the non-zero identifier it keeps.
// An identifier that names no open job is refused without touching anything.
class GrabJobTable {
public:
    using Id = qint32;

    Id open();
    // Null when no job is open under `id`.
    GrabJob* find(Id id) const;
    // Removes the job from the table; null when none was open.
    std::unique_ptr<GrabJob> take(Id id);

private:
    std::map<Id, std::unique_ptr<GrabJob>> m_jobs;
    Id m_lastId = 0;
};
