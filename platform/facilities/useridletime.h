#pragma once

#include "vistrel_platform_export.h"

#include <QtGlobal>

#include <optional>

// How long the user has not touched keyboard or mouse. Callers receive one; it answers from any
// thread, and with nothing where the desktop cannot tell.
class VISTREL_PLATFORM_EXPORT UserIdleTime {
public:
    virtual ~UserIdleTime();
    virtual std::optional<quint32> idleMilliseconds() const = 0;
};
