/*
 * Converts dialog units to pixels from a window's font, measuring the width and height of the 52
 * letters of measuringText through LayoutWindow::textExtent.
 */
#include "core/dialogunits.h"

#include "core/layoutwindow.h"

namespace {

const QString& measuringText()
{
    static const QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return text;
}

// The product is taken in 64 bits so a large value times a unit cannot overflow before the
// division; the quotient truncates toward zero, e.g. 10 × 7 / 4 = 17.
int scaled(int value, int unit, int divisor) { return static_cast<int>(qint64(value) * unit / divisor); }

}

DialogUnits::DialogUnits(const LayoutWindow& window)
{
    const QSize extent = window.textExtent(measuringText());
    const unsigned width = static_cast<unsigned>(qMax(0, extent.width()));
    // The 52 letters' width over 26 is twice the average letter width, and adding 1 before halving
    // rounds it: width 364 gives 14, then 7.
    m_averageWidth = static_cast<int>((width / 26 + 1) / 2);
    m_heightUnit = extent.height();
}

DialogUnits::DialogUnits(int averageWidth, int heightUnit)
    : m_averageWidth(averageWidth)
    , m_heightUnit(heightUnit)
{
}

int DialogUnits::horizontalToPixels(int value) const { return scaled(value, m_averageWidth, 4); }

int DialogUnits::verticalToPixels(int value) const { return scaled(value, m_heightUnit, 8); }

QRect DialogUnits::toPixels(const QRect& rect) const
{
    QRect pixels;
    pixels.setLeft(horizontalToPixels(rect.left()));
    pixels.setRight(horizontalToPixels(rect.right()));
    pixels.setTop(verticalToPixels(rect.top()));
    pixels.setBottom(verticalToPixels(rect.bottom()));
    return pixels;
}

QRect DialogUnits::toPixels(const LayoutWindow& window, const QRect& rect)
{
    return DialogUnits(window).toPixels(rect);
}
