#pragma once

// A triangle standing on the selection's bottom edge with its tip at the top centre. Used on the GUI thread; owns
// nothing beyond its region; nothing can fail.
#include "shapes/captureshape.h"

class TriangleShape : public CaptureShape {
public:
    bool prepareRegion() override;
    void drawOutline(QPainter& painter) const override;
    bool hitTest(QPoint point) const override { return region().contains(point); }
};
