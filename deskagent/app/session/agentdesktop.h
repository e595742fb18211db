#pragma once

#include "facilities/connectivity.h"
#include "facilities/noticesound.h"
#include "facilities/useridletime.h"

#include <memory>

// The desktop facilities the agent's hub works with, each behind its platform interface, so that
// tests hand in their own. Shared, not owned: every facility answers from any thread.
struct AgentDesktop {
    std::shared_ptr<const Connectivity> connectivity;
    std::shared_ptr<const UserIdleTime> idleTime;
    std::shared_ptr<NoticeSound> noticeSound;

    // The service host's reachability (loopback or LAN, NetworkManager, the route table), the idle time from
    // the compositor on a Wayland session and from the X screen saver otherwise, the desktop's sound player.
    static AgentDesktop system();
};
