#pragma once

#include "vistrel_ui_export.h"

#include <QHash>
#include <QRect>
#include <QSize>
#include <span>

class DialogUnits;
class QWidget;

// A dialog's children where its template puts them, in dialog units, set on a Qt window: each child is
// tagged with its identifier and moved to its rectangle in pixels. GUI thread; the widgets stay the
// window's. A child the table names but the window does not have is left out.
class VISTREL_UI_EXPORT DialogTemplate {
public:
    struct Child {
        int id;
        QRect rect;
    };

    // Places `widgets` (by identifier) as `children` say; the size of the whole template in pixels.
    static QSize place(QWidget& window, std::span<const Child> children, const QHash<int, QWidget*>& widgets,
        const QSize& templateSize);
    // A template rectangle in pixels, its right and bottom edges converted like its left and top.
    static QRect toPixels(const DialogUnits& units, const QRect& rect);
};
