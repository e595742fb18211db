#pragma once

#include "vistrel_core_export.h"

#include <QRect>

class LayoutWindow;

// Dialog units of a window, measured on its font: a quarter of the average letter width
// horizontally, an eighth of the letter height vertically.
class VISTREL_CORE_EXPORT DialogUnits {
public:
    explicit DialogUnits(const LayoutWindow& window);
    DialogUnits(int averageWidth, int heightUnit);

    int horizontalToPixels(int value) const;
    int verticalToPixels(int value) const;
    // Left and right convert horizontally, top and bottom vertically.
    QRect toPixels(const QRect& rect) const;

    int averageWidth() const { return m_averageWidth; }
    int heightUnit() const { return m_heightUnit; }

    static QRect toPixels(const LayoutWindow& window, const QRect& rect);

private:
    int m_averageWidth = 0;
    int m_heightUnit = 0;
};
