#pragma once

#include "vistrel_platform_export.h"

#include <QString>

// The folder the programs are installed under: the one above the folder of the running program
// (bin/ sits directly below it, etc/vistrel/ beside it).
class VISTREL_PLATFORM_EXPORT InstallPrefix {
public:
    static QString path();
};
