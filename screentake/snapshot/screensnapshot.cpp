#include "snapshot/screensnapshot.h"

#include "snapshot/portalscreensnapshot.h"
#include "snapshot/x11screensnapshot.h"

#include <QGuiApplication>

std::unique_ptr<ScreenSnapshot> ScreenSnapshot::forSession()
{
    // A Wayland session lets no client read the screen: only the portal may. The switch lets the
    // portal serve on any display (tests run it against a portal of their own under Xvfb).
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        || qEnvironmentVariable("VISTREL_SCREENTAKE_PORTAL") == QLatin1String("1"))
        return std::make_unique<PortalScreenSnapshot>();
    return std::make_unique<X11ScreenSnapshot>();
}
