#pragma once

#include <QWidget>

// The child widget of `parent` that carries the control identifier `id` (the windows mark each
// child with the "controlId" property), or nothing.
template <typename T> T* control(const QWidget& parent, int id)
{
    const auto children = parent.findChildren<T*>();
    for (T* child : children) {
        if (child->property("controlId").toInt() == id)
            return child;
    }
    return nullptr;
}

template <typename T> T* control(const QWidget* parent, int id) { return control<T>(*parent, id); }
