#pragma once

// The frozen screen on X11: every monitor's picture from the X server, laid out as the virtual
// desktop, at the display's own pixels (a scaled display gives a picture with a device pixel ratio).
// Used on the GUI thread; reports at once, from take(); grab() is the same picture without a signal.
#include "snapshot/screensnapshot.h"

class X11ScreenSnapshot : public ScreenSnapshot {
    Q_OBJECT

public:
    using ScreenSnapshot::ScreenSnapshot;
    void take() override;
    // The desktop's picture now, and the desktop rectangle (in points) it covers; a null picture
    // with `reason` set when the X server gives none.
    QImage grab(QRect& desktop, QString& reason) const;
};
