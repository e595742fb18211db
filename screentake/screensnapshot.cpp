#include "screensnapshot.h"

#include "portalscreensnapshot.h"
#include "x11screensnapshot.h"

#include <QGuiApplication>

std::unique_ptr<ScreenSnapshot> ScreenSnapshot::forSession()
{
    // A Wayland session lets no client read the screen: only the portal may.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return std::make_unique<PortalScreenSnapshot>();
    return std::make_unique<X11ScreenSnapshot>();
}
