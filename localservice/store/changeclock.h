#pragma once

#include <QtGlobal>

// Change times handed to clients are opaque texts; they are made from the wall clock in
// milliseconds and always grow (max(now, previous + 1)), so they also differ after a restart.
class ChangeClock {
public:
    static qint64 now();
};
