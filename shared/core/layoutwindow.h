#pragma once

#include "vistrel_core_export.h"

#include <QList>
#include <QRect>
#include <QString>

// What the layout engine asks of a window: its children and their geometry, its font, and a way to
// move children and to show the engine's diagnostics.
class VISTREL_CORE_EXPORT LayoutWindow {
public:
    struct Child {
        int id = 0; // control identifier
        QRect rect; // in the parent's client coordinates
    };
    struct Placement {
        int index = 0; // position in children()
        QRect rect;
    };
    enum class MessageIcon { None, Error };

    virtual ~LayoutWindow() = default;

    virtual bool isMinimised() const = 0;
    // Direct children, top of the z-order first.
    virtual QList<Child> children() = 0;
    virtual QRect clientRect() const = 0;
    virtual QSize textExtent(const QString& text) const = 0;
    // Moves children of the last children() call together, keeping their z-order.
    virtual void placeChildren(const QList<Placement>& placements) = 0;
    virtual void invalidateChild(int index) = 0;
    // Modal; returns when the user has answered.
    virtual void showMessage(const QString& caption, const QString& text, MessageIcon icon) = 0;
};
