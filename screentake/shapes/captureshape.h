#pragma once

// The outline a selection is cut out with: its corner points, outline, clip region, hit test and the
// picture cut out of the frozen screen. One object per run, used on the GUI thread; a cut that finds
// no pixels (an empty area) fails and leaves the shape ready for a new selection.
#include <QColor>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRegion>
#include <QString>

class QPainter;

// The plain rectangle; the other shapes override what differs. Coordinates are those of the frozen
// screen picture; the region and the hit test use the cut-out picture's (0, 0 at Left, Top).
class CaptureShape {
public:
    CaptureShape() = default;
    virtual ~CaptureShape() = default;
    CaptureShape(const CaptureShape&) = delete;
    CaptureShape& operator=(const CaptureShape&) = delete;

    // Builds the clip region in cut-out coordinates; the plain rectangle has none.
    virtual bool prepareRegion();
    // Width and height of the cut-out picture.
    virtual void computeSize();
    // The rubber band, with the dotted outline pen.
    virtual void drawOutline(QPainter& painter) const;
    void setStart(QPoint point) { m_start = point; }
    virtual void setEnd(QPoint point) { m_end = point; }
    // Whether a point relative to (left(), top()) lies on the cut-out shape.
    virtual bool hitTest(QPoint point) const;
    virtual int left() const;
    virtual int top() const;

    // Cuts the shape out of `snapshot`: its pixels on the background colour outside the region.
    // A null picture when the area is empty.
    QImage cutOut(const QImage& snapshot);

    QPoint start() const { return m_start; }
    QPoint end() const { return m_end; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const QRegion& region() const { return m_region; }
    // The rectangle between the two corner points (both included).
    QRect selectionRect() const;

    // The dotted pen of the rubber band.
    static QPen outlinePen();
    // The solid pen of the rectangle's corner brackets.
    static QPen bracketPen();
    // The colour pixels outside the shape get: the desktop's window background (where text and lists
    // are shown, the Base role).
    static QColor backgroundColour();

    // A corner bracket covers this many pixels along each edge, and is drawn only when both sides of
    // the selection are longer than bracketMinimum.
    static constexpr int bracketLength = 10;
    static constexpr int bracketMinimum = 15;

protected:
    // Fills the picture-sized box with the background colour before the region clips the copy.
    bool hasRegion() const { return !m_region.isEmpty(); }
    void setRegion(const QRegion& region) { m_region = region; }
    void setSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    void drawRectangleOutline(QPainter& painter) const;

private:
    QPoint m_start;
    QPoint m_end;
    int m_width = 0;
    int m_height = 0;
    QRegion m_region;
};
