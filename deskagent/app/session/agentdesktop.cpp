#include "session/agentdesktop.h"

#include "connectivity/networkconnectivity.h"
#include "core/agentsettings.h"
#include "facilities/desktopnoticesound.h"
#include "idletime/sessionbusidletime.h"
#include "x11/x11useridletime.h"

AgentDesktop AgentDesktop::system()
{
    // Under Wayland the X display is XWayland, which sees only the input to X11 windows.
    std::shared_ptr<const UserIdleTime> idleTime;
    if (SessionBusIdleTime::isWaylandSession())
        idleTime = std::make_shared<SessionBusIdleTime>();
    else
        idleTime = std::make_shared<X11UserIdleTime>();
    return { std::make_shared<NetworkConnectivity>([] { return AgentSettings::instance().serviceHost(); }),
        std::move(idleTime), std::make_shared<DesktopNoticeSound>() };
}
