/*
 * Reads the wall clock in milliseconds since the epoch.
 */
#include "store/changeclock.h"

#include <QDateTime>

qint64 ChangeClock::now() { return QDateTime::currentMSecsSinceEpoch(); }
