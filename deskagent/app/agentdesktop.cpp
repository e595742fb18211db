/*
 * Assembles the agent's desktop from the system's network connectivity, X11 idle time and notice
 * sound, each in a shared pointer.
 */
#include "agentdesktop.h"

#include "desktopnoticesound.h"
#include "networkconnectivity.h"
#include "x11useridletime.h"

AgentDesktop AgentDesktop::system()
{
    return { std::make_shared<NetworkConnectivity>(), std::make_shared<X11UserIdleTime>(),
        std::make_shared<DesktopNoticeSound>() };
}
