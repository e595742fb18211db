#include "shapes/irregularshape.h"

#include <QPainter>

IrregularShape::IrregularShape() { m_points.reserve(pointStep); }

void IrregularShape::setEnd(QPoint point)
{
    CaptureShape::setEnd(point);
    if (m_points.isEmpty())
        m_points.append(start());
    if (m_points.size() == m_points.capacity())
        m_points.reserve(m_points.capacity() + pointStep);
    m_points.append(point);
}

void IrregularShape::computeSize()
{
    m_box = m_points.boundingRect();
    // The distance between the extreme points, as the other shapes measure their size.
    setSize(m_box.width() - 1, m_box.height() - 1);
}

bool IrregularShape::prepareRegion()
{
    // One pixel further up and left than the box's corner, as free-hand outlines were always cut.
    setRegion(QRegion(m_points.translated(-(left() + 1), -(top() + 1)), Qt::OddEvenFill));
    return true;
}

void IrregularShape::drawOutline(QPainter& painter) const
{
    painter.setPen(outlinePen());
    painter.drawPolyline(m_points);
}
