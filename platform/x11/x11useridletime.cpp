#include "x11/x11useridletime.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

std::optional<quint32> X11UserIdleTime::idleMilliseconds() const
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::nullopt;
    // A connection per question: it is asked every few seconds at most, and survives X restarts.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    std::optional<quint32> idle;
    int eventBase = 0;
    int errorBase = 0;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
            if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
                idle = quint32(info->idle);
            XFree(info);
        }
    }
    XCloseDisplay(display);
    return idle;
}
