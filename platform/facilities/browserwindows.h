#pragma once

#include "vistrel_platform_export.h"

#include "facilities/browserwindow.h"

#include <QString>

#include <memory>

// Finds browser windows on the desktop by their window class. Callers receive one; find() may be
// called from any thread and answers with nothing where no window (or no display) is found.
class VISTREL_PLATFORM_EXPORT BrowserWindows {
public:
    virtual ~BrowserWindows();

    // The first top-level window whose class names `windowClass` in either half; with titledOnly,
    // the first of them with a non-empty title.
    virtual std::unique_ptr<BrowserWindow> find(const QString& windowClass, bool titledOnly) const = 0;
};
