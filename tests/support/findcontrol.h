#pragma once

#include "ui/controlid.h"

#include <QWidget>

// The child widget of `parent` that carries the control identifier `id` (the windows tag each
// child through ControlId), or nothing.
template <typename T> T* control(const QWidget& parent, int id)
{
    const auto children = parent.findChildren<T*>();
    for (T* child : children) {
        if (ControlId::of(child) == id)
            return child;
    }
    return nullptr;
}

template <typename T> T* control(const QWidget* parent, int id) { return control<T>(*parent, id); }
