/*
 * Converts template rectangles from dialog units to pixels with the window's DialogUnits and
 * places the window's children there.
 */
#include "ui/dialogtemplate.h"

#include "core/dialogunits.h"
#include "ui/controlid.h"
#include "ui/widgetlayoutwindow.h"

#include <QWidget>

QSize DialogTemplate::place(
    QWidget& window, std::span<const Child> children, const QHash<int, QWidget*>& widgets, const QSize& templateSize)
{
    const WidgetLayoutWindow layoutWindow(&window);
    const DialogUnits units(layoutWindow);
    for (const Child& child : children) {
        // QHash::value gives null for an identifier the window lacks, so that child is skipped.
        if (QWidget* widget = widgets.value(child.id))
            ControlId::tag(widget, child.id)->setGeometry(toPixels(units, child.rect));
    }
    return toPixels(units, QRect(QPoint(0, 0), templateSize)).size();
}

QRect DialogTemplate::toPixels(const DialogUnits& units, const QRect& rect)
{
    // Each edge is converted on its own, so two rectangles that share an edge in dialog units also
    // share it in pixels.
    const int left = units.horizontalToPixels(rect.x());
    const int top = units.verticalToPixels(rect.y());
    return QRect(left, top, units.horizontalToPixels(rect.x() + rect.width()) - left,
        units.verticalToPixels(rect.y() + rect.height()) - top);
}
