#pragma once

// A program with windows that cannot open its display (none is set, the one set refuses the
// connection, no platform plugin loads) is ended by the toolkit with abort(). While a DisplayGuard
// lives, that end becomes the program's own message on standard error and exit status 1. Made on
// the main thread around the application object's construction; one at a time.
#include "vistrel_platform_export.h"

#include <QByteArray>
#include <QtGlobal>

class VISTREL_PLATFORM_EXPORT DisplayGuard {
public:
    // `message`: the line the user reads, without its line end.
    explicit DisplayGuard(const QByteArray& message);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

private:
    QtMessageHandler m_previous;
};
