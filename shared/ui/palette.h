#pragma once

// The colours the suite's windows share, by name. Values only: nothing is owned, any thread may
// read them, nothing can fail.
#include <QColor>

// Named colours of links, headings, errors and notices; windows take their colours from here rather
// than spelling red, green and blue themselves.
class Palette {
public:
    static QColor linkBlue() { return QColor(0, 128, 255); }
    static QColor headingBlue() { return QColor(0, 64, 128); }
    static QColor errorRed() { return QColor(200, 0, 0); }
    static QColor linkRed() { return QColor(200, 0, 0); }
    static QColor grey() { return QColor(129, 129, 129); }
    static QColor white() { return QColor(255, 255, 255); }
    static QColor black() { return QColor(0, 0, 0); }
    static QColor noticeHoverBlue() { return QColor(0, 0, 200); }
    // Behind the item details and upload list controls.
    static QColor paneBackground() { return QColor(239, 243, 247); }
};
