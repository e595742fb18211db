/*
 * Cuts the selection to its inscribed ellipse and draws that ellipse over the selection rectangle.
 */
#include "shapes/ellipseshape.h"

#include <QPainter>

bool EllipseShape::prepareRegion()
{
    setRegion(QRegion(0, 0, width(), height(), QRegion::Ellipse));
    return true;
}

void EllipseShape::drawOutline(QPainter& painter) const
{
    painter.setPen(outlinePen());
    painter.drawEllipse(selectionRect());
}
