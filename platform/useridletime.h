#pragma once

#include <QtGlobal>
#include <optional>

// How long the user has not touched keyboard or mouse. Known on an X11 display (the screen saver
// extension); nothing where it cannot be had (no X, Wayland).
class UserIdleTime {
public:
    static std::optional<quint32> idleMilliseconds();
};
