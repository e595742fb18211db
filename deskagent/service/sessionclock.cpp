/*
 * Supplies the production SessionClock: the tick is the steady clock's milliseconds cut to 32
 * bits, and the last input tick is that tick minus the idle time reported by the UserIdleTime.
 */
#include "service/sessionclock.h"

#include "facilities/useridletime.h"

#include <chrono>

namespace {

class SystemClock : public SessionClock {
public:
    explicit SystemClock(std::shared_ptr<const UserIdleTime> idleTime)
        : m_idleTime(std::move(idleTime))
    {
    }

    quint32 tickCount() const override
    {
        using namespace std::chrono;
        return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    std::optional<quint32> lastInputTick() const override
    {
        const auto idle = m_idleTime ? m_idleTime->idleMilliseconds() : std::nullopt;
        if (!idle)
            return std::nullopt;
        // Wraps modulo 2^32 like the tick counter: at tick 100 with 300 ms idle it gives
        // 4294967096, still 300 ms before now in unsigned arithmetic.
        return tickCount() - *idle;
    }

private:
    std::shared_ptr<const UserIdleTime> m_idleTime;
};

}

std::shared_ptr<SessionClock> SessionClock::system(std::shared_ptr<const UserIdleTime> idleTime)
{
    return std::make_shared<SystemClock>(std::move(idleTime));
}
