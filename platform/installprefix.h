#pragma once

#include <QString>

// The folder the programs are installed under: the one above the folder of the running program
// (bin/ sits directly below it, etc/vistrel/ beside it).
class InstallPrefix {
public:
    static QString path();
};
