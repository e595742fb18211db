#pragma once

// A diamond touching the middle of each side of the selection. Used on the GUI thread; owns nothing beyond its region;
// nothing can fail.
#include "shapes/captureshape.h"

class ParallelogramShape : public CaptureShape {
public:
    bool prepareRegion() override;
    void drawOutline(QPainter& painter) const override;
    bool hitTest(QPoint point) const override { return region().contains(point); }
};
