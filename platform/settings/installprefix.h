#pragma once

// The folder the programs are installed under and the folders derived from it. Stateless; any
// thread. Nothing fails: a prefix that cannot be resolved comes back cleaned as it is.
#include "vistrel_platform_export.h"

#include <QString>

// The folder the programs are installed under: the one above the folder of the running program
// (bin/ sits directly below it).
class VISTREL_PLATFORM_EXPORT InstallPrefix {
public:
    static QString path();

    // The suite's private folder of shared libraries and control plugins: lib/vistrel under the
    // install folder (the build folder is laid out alike).
    static QString libraryFolder();
    static QString libraryFolderFor(const QString& prefix);

    // The folder of the machine and classes files for the running programs.
    static QString settingsFolder();
    // The same for programs installed under `prefix`: the system's /etc/vistrel for the prefix /usr
    // (where the package installs them), <prefix>/etc/vistrel for every other prefix.
    static QString settingsFolderFor(const QString& prefix);
};
