#pragma once

#include "vistrel_platform_export.h"

#include <QRect>

#include <cstdint>

// A browser's top-level window on the desktop and the few things a launcher does to it. Owned by
// whoever found it; usable from any thread. Window managers may refuse any request, silently.
class VISTREL_PLATFORM_EXPORT BrowserWindow {
public:
    virtual ~BrowserWindow();

    virtual std::uint32_t id() const = 0;
    virtual bool isMinimised() const = 0;
    virtual bool isMaximised() const = 0;

    virtual void showNormally() = 0; // out of the minimised state
    virtual void restore() = 0; // out of the minimised and the maximised state
    virtual void moveTo(const QRect& rect) = 0;
    virtual void bringToFront() = 0;
};
