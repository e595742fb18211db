/*
 * Cuts the selection to a rectangle whose corner rounding grows with the width up to a cap.
 */
#include "shapes/roundedrectangleshape.h"

#include <QPainterPath>

#include <algorithm>

// Width 200 gives min(30, 20) = 20, and width 500 gives 30.
int RoundedRectangleShape::cornerSize(int width) { return std::min(maxCornerSize, int(width * 0.1)); }

bool RoundedRectangleShape::prepareRegion()
{
    // Halved because addRoundedRect takes radii.
    const qreal radius = cornerSize(width()) / 2.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    setRegion(QRegion(path.toFillPolygon().toPolygon(), Qt::OddEvenFill));
    return true;
}
