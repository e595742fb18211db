#include "sessionclock.h"

#include "useridletime.h"

#include <chrono>

namespace {

class SystemClock : public SessionClock {
public:
    quint32 tickCount() const override
    {
        using namespace std::chrono;
        return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    std::optional<quint32> lastInputTick() const override
    {
        const auto idle = UserIdleTime::idleMilliseconds();
        if (!idle)
            return std::nullopt;
        return tickCount() - *idle;
    }
};

}

std::shared_ptr<SessionClock> SessionClock::system() { return std::make_shared<SystemClock>(); }
