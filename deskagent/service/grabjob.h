#pragma once

#include "service/grabitem.h"

#include <QList>

// The items of one grab, in the order they were added. Whoever holds the job owns it.
struct GrabJob {
    QList<GrabItem> items;

    // Whether an item is music from disk: an ".mp3" file that the voice recorder did not make (its
    // recordings carry ".vistrel_recording" in their names). Such a job first shows the copyright notice.
    bool holdsMusic() const;
};
