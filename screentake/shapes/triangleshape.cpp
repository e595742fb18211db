/*
 * Cuts a triangle with its tip at the top centre and its base along the bottom. The region uses
 * selection coordinates and the outline is offset by left() and top().
 */
#include "shapes/triangleshape.h"

#include <QPainter>
#include <QPolygon>

bool TriangleShape::prepareRegion()
{
    const int w = width();
    const int h = height();
    // With w 7 and h 4 the corners are (3,0), (7,4) and (0,4).
    setRegion(QRegion(QPolygon({ QPoint(w / 2, 0), QPoint(w, h), QPoint(0, h) }), Qt::OddEvenFill));
    return true;
}

void TriangleShape::drawOutline(QPainter& painter) const
{
    const int l = left();
    const int t = top();
    const int w = width();
    const int h = height();
    painter.setPen(outlinePen());
    painter.drawPolygon(QPolygon({ QPoint(l + w / 2, t), QPoint(l + w, t + h), QPoint(l, t + h) }));
}
