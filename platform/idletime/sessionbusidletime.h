#pragma once

#include "facilities/useridletime.h"

// The Wayland compositor's idle time, asked on the session bus: GNOME's idle monitor first, then the
// freedesktop screen saver (KDE and others). Answers from any thread; waits at most `timeoutMs` per peer,
// and counts the user as active (0 ms) when no peer answers, so refreshes never stop for lack of an answer.
class SessionBusIdleTime : public UserIdleTime {
public:
    static constexpr int defaultTimeoutMs = 500;

    explicit SessionBusIdleTime(int timeoutMs = defaultTimeoutMs);
    std::optional<quint32> idleMilliseconds() const override;

    // Whether this process runs in a Wayland session, where the X display (XWayland) sees only the input
    // to X11 windows and so cannot tell the user's idle time.
    static bool isWaylandSession();

private:
    std::optional<quint64> mutterIdleTime() const;
    std::optional<quint64> screenSaverIdleTime() const;

    int m_timeoutMs;
};
