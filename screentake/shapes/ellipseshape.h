#pragma once

// The ellipse inscribed in the selection. Used on the GUI thread; owns nothing beyond its region; nothing can fail.
#include "shapes/captureshape.h"

class EllipseShape : public CaptureShape {
public:
    bool prepareRegion() override;
    void drawOutline(QPainter& painter) const override;
    bool hitTest(QPoint point) const override { return region().contains(point); }
};
