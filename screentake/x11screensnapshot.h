#pragma once

// The frozen screen on X11: every monitor's picture from the X server, laid out as the virtual
// desktop. Used on the GUI thread; reports at once, from take().
#include "screensnapshot.h"

class X11ScreenSnapshot : public ScreenSnapshot {
    Q_OBJECT

public:
    using ScreenSnapshot::ScreenSnapshot;
    void take() override;
};
