/*
 * Implements the plain rectangular selection: two corner points set by the caller, a size derived
 * from them, a dotted outline with corner brackets, and the cut from the frozen screen. cutOut()
 * calls computeSize() and then prepareRegion(), and clips its copy to whatever region
 * prepareRegion() left, so a shape of another outline sets its region there and has its pixels
 * copied through it.
 */
#include "shapes/captureshape.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstdlib>

namespace {

const QColor outlineColour(240, 78, 0);
const QColor bracketColour(200, 0, 0);

int sign(int value) { return value < 0 ? -1 : 1; }

} // namespace

bool CaptureShape::prepareRegion()
{
    // Clears the region of any earlier selection, so hasRegion() is false and the whole box is
    // copied.
    m_region = QRegion();
    return true;
}

// E.g. start (10, 20) and end (4, 50) give 6 by 30; with left() at 5, the cut covers x 5 to 10,
// leaving out the smaller corner's column and keeping the larger's.
void CaptureShape::computeSize() { setSize(std::abs(m_end.x() - m_start.x()), std::abs(m_end.y() - m_start.y())); }

void CaptureShape::drawOutline(QPainter& painter) const { drawRectangleOutline(painter); }

bool CaptureShape::hitTest(QPoint point) const
{
    // Half-open: a width of 6 accepts x from 0 to 5.
    return point.x() >= 0 && point.y() >= 0 && point.x() < m_width && point.y() < m_height;
}

int CaptureShape::left() const { return std::min(m_start.x(), m_end.x()) + 1; }

int CaptureShape::top() const { return std::min(m_start.y(), m_end.y()) + 1; }

QRect CaptureShape::selectionRect() const { return QRect(m_start, m_end).normalized(); }

QImage CaptureShape::cutOut(const QImage& snapshot)
{
    computeSize();
    if (m_width <= 0 || m_height <= 0 || !prepareRegion())
        return QImage();
    // On a scaled display the frozen screen holds more pixels than the selection's points: the cut
    // keeps every one of them.
    const qreal scale = snapshot.devicePixelRatio();
    // Rounded to whole pixels: a width of 200 points at scale 1.5 gives 300 pixels.
    QImage picture(qRound(m_width * scale), qRound(m_height * scale), QImage::Format_RGB32);
    if (picture.isNull())
        return QImage();
    // Pixels the region leaves out, and any beyond the screen's edge, keep the background colour.
    picture.fill(backgroundColour());
    QPainter painter(&picture);
    // The painter works in points, while the source rectangle below is given in the snapshot's
    // device pixels.
    painter.scale(scale, scale);
    if (hasRegion())
        painter.setClipRegion(m_region);
    painter.drawImage(QRectF(0, 0, m_width, m_height), snapshot,
        QRectF(left() * scale, top() * scale, m_width * scale, m_height * scale));
    return picture;
}

QPen CaptureShape::outlinePen() { return QPen(outlineColour, 1, Qt::DotLine); }

QPen CaptureShape::bracketPen() { return QPen(bracketColour, 1, Qt::SolidLine); }

QColor CaptureShape::backgroundColour() { return QGuiApplication::palette().color(QPalette::Base); }

void CaptureShape::drawRectangleOutline(QPainter& painter) const
{
    const QPoint corners[4] = { m_start, QPoint(m_end.x(), m_start.y()), m_end, QPoint(m_start.x(), m_end.y()) };
    painter.setPen(outlinePen());
    for (int i = 0; i < 4; ++i)
        painter.drawLine(corners[i], corners[(i + 1) % 4]);
    const int dx = m_end.x() - m_start.x();
    const int dy = m_end.y() - m_start.y();
    // Brackets are left out when either side is 15 pixels or less, so they neither overlap nor
    // cross a thin selection.
    if (std::abs(dx) <= bracketMinimum || std::abs(dy) <= bracketMinimum)
        return;
    // Each corner gets a solid bracket pointing along its two edges, into the selection.
    painter.setPen(bracketPen());
    const int stepX = sign(dx) * bracketLength;
    const int stepY = sign(dy) * bracketLength;
    for (const QPoint& corner : corners) {
        // For start (0, 0) and end (100, 50) both steps are +10; the corner (100, 0) gets -10
        // along x and +10 along y, pointing left and down into the rectangle.
        const int towardX = corner.x() == m_start.x() ? stepX : -stepX;
        const int towardY = corner.y() == m_start.y() ? stepY : -stepY;
        painter.drawLine(corner, corner + QPoint(towardX, 0));
        painter.drawLine(corner, corner + QPoint(0, towardY));
    }
}
