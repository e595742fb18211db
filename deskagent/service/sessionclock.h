#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

class UserIdleTime;

// The session worker's view of time: the 32-bit millisecond tick counter and the tick of the
// user's last input. Tests put a clock of their own in its place.
class SessionClock {
public:
    virtual ~SessionClock() = default;
    virtual quint32 tickCount() const = 0;
    // Nothing when the platform cannot tell.
    virtual std::optional<quint32> lastInputTick() const = 0;

    // The steady clock; the user's last input from `idleTime`, unknown without one.
    static std::shared_ptr<SessionClock> system(std::shared_ptr<const UserIdleTime> idleTime = {});
};

// The worker's periods; production values unless a test says otherwise.
struct SessionTiming {
    quint32 wakeUpMs = 5000;
    quint32 refreshIntervalMs = 900000;
    quint32 idleLimitMs = 900000;
};
