#pragma once

// The control identifiers that windows give their child controls. Stateless; used on the thread
// that owns the widgets. Nothing can fail: an untagged object simply has no identifier.
#include "vistrel_ui_export.h"

#include <QByteArrayView>
#include <QObject>

#include <optional>

// A control's identifier is kept in one dynamic property of the widget, which the rule layout and
// the tests read to find the control, so every window tags its controls through here.
class VISTREL_UI_EXPORT ControlId {
public:
    // The dynamic property that holds the identifier.
    static constexpr char propertyName[] = "controlId";
    // For controls that nothing refers to: tagged, but never found by a number.
    static constexpr int none = -1;

    // Tags `widget` with `id` and names it "control<id>" (unless `id` is none); returns it.
    template <typename T> static T* tag(T* widget, int id)
    {
        apply(widget, id);
        return widget;
    }

    // The identifier `object` was tagged with, or nothing.
    static std::optional<int> of(const QObject* object);

private:
    static void apply(QObject* object, int id);
};
