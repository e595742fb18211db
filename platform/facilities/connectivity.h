#pragma once

#include "vistrel_platform_export.h"

// Whether the service can be reached from this computer, as the agent's heartbeat asks it.
// Callers receive one and never own the system's answer; an implementation answers from any thread.
class VISTREL_PLATFORM_EXPORT Connectivity {
public:
    virtual ~Connectivity();
    virtual bool isOnline() const = 0;
};
