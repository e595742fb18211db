#pragma once

#include "facilities/useridletime.h"
#include "vistrel_platform_x11_export.h"

// The X screen saver extension's idle time on the X display; nothing without one (no DISPLAY,
// Wayland without XWayland's extension). Opens a display connection per question.
class VISTREL_PLATFORM_X11_EXPORT X11UserIdleTime : public UserIdleTime {
public:
    std::optional<quint32> idleMilliseconds() const override;
};
