#pragma once

#include "facilities/browserwindows.h"
#include "vistrel_platform_x11_export.h"

// Browser windows on the X display (XWayland's windows on a Wayland desktop). Stateless: every
// find() opens a display connection of its own, so it is safe from any thread.
class VISTREL_PLATFORM_X11_EXPORT XcbBrowserWindows : public BrowserWindows {
public:
    std::unique_ptr<BrowserWindow> find(const QString& windowClass, bool titledOnly) const override;
};
