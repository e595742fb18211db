#pragma once

#include "service/grabjob.h"

#include <QString>

#include <map>
#include <memory>

// The grab jobs automation clients are still filling, by the non-zero identifier each client keeps.
// A job belongs to the client that opened it (its owner, the client's bus connection): for any other
// its identifier names no open job. An identifier that names no open job of the caller is refused
// without touching anything.
class GrabJobTable {
public:
    using Id = qint32;

    Id open(const QString& owner);
    // Null when `owner` has no job open under `id`.
    GrabJob* find(Id id, const QString& owner) const;
    // Removes the job from the table; null when `owner` had none open under `id`.
    std::unique_ptr<GrabJob> take(Id id, const QString& owner);
    qsizetype countOwnedBy(const QString& owner) const;
    void dropOwnedBy(const QString& owner);

private:
    struct OpenJob {
        QString owner;
        std::unique_ptr<GrabJob> job;
    };
    std::map<Id, OpenJob> m_jobs;
    Id m_lastId = 0;
};
