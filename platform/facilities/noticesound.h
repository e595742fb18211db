#pragma once

#include "vistrel_platform_export.h"

#include <QString>

// Plays a short sound file for the user. Callers receive one; play() returns at once from the
// calling thread, and a sound that cannot be played stays silent (false).
class VISTREL_PLATFORM_EXPORT NoticeSound {
public:
    virtual ~NoticeSound();
    // True when playing was started.
    virtual bool play(const QString& file) = 0;
};
