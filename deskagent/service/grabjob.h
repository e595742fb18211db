#pragma once

#include "grabitem.h"

#include <QList>

// The items of one grab, in the order they were added. Whoever holds the job owns it.
struct GrabJob {
    QList<GrabItem> items;
};
