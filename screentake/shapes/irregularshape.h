#pragma once

// A free-hand outline: every pointer position of the drag is a point of its polygon. Used on the GUI
// thread; owns its points; a point that cannot be stored ends the program like any failed allocation.
#include "shapes/captureshape.h"

#include <QPolygon>
#include <QRect>

class IrregularShape : public CaptureShape {
public:
    // The point store starts with room for this many points and grows by as many when full.
    static constexpr int pointStep = 1000;

    IrregularShape();

    bool prepareRegion() override;
    void computeSize() override;
    void drawOutline(QPainter& painter) const override;
    // Adds a point to the outline (the start point is the first).
    void setEnd(QPoint point) override;
    bool hitTest(QPoint point) const override { return region().contains(point); }
    int left() const override { return m_box.left(); }
    int top() const override { return m_box.top(); }

    const QPolygon& points() const { return m_points; }
    qsizetype capacity() const { return m_points.capacity(); }

private:
    QPolygon m_points;
    QRect m_box;
};
