#pragma once

#include "vistrel_platform_export.h"

#include "facilities/noticesound.h"

// The desktop's sound player in a process of its own, so the caller never waits and never keeps a
// sound stack loaded: PulseAudio's paplay where it runs (PipeWire serves it too), else
// canberra-gtk-play. A missing file or player stays silent.
class VISTREL_PLATFORM_EXPORT DesktopNoticeSound : public NoticeSound {
public:
    bool play(const QString& file) override;
};
