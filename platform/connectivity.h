#pragma once

#include "vistrel_platform_export.h"

// Whether this computer has a way out to the Internet, as the agent's heartbeat asks it.
// Callers receive one and never own the system's answer; an implementation answers from any thread.
class VISTREL_PLATFORM_EXPORT Connectivity {
public:
    virtual ~Connectivity();
    virtual bool isOnline() const = 0;
};
