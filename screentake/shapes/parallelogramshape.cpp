/*
 * Cuts a diamond through the midpoints of the selection's sides. The region uses coordinates
 * relative to the selection, and the outline shifts the same corners by left() and top().
 */
#include "shapes/parallelogramshape.h"

#include <QPainter>
#include <QPolygon>

bool ParallelogramShape::prepareRegion()
{
    const int w = width();
    const int h = height();
    // Integer halves round down: with w 5 and h 3 the corners are (2,0), (5,1), (2,3) and (0,1).
    setRegion(
        QRegion(QPolygon({ QPoint(w / 2, 0), QPoint(w, h / 2), QPoint(w / 2, h), QPoint(0, h / 2) }), Qt::OddEvenFill));
    return true;
}

void ParallelogramShape::drawOutline(QPainter& painter) const
{
    const int l = left();
    const int t = top();
    const int w = width();
    const int h = height();
    painter.setPen(outlinePen());
    painter.drawPolygon(
        QPolygon({ QPoint(l + w / 2, t), QPoint(l + w, t + h / 2), QPoint(l + w / 2, t + h), QPoint(l, t + h / 2) }));
}
