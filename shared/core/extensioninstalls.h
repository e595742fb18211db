#pragma once

// Which version of the browser extension each browser family runs, as the extension's native host
// last heard it: the user's "<product key>\Mozilla" "Version" for Firefox and "<product key>\Chromium"
// "Version" for the Chromium family (Chromium, Chrome, Edge, Brave, Vivaldi). Empty until the
// extension has run there once. The agent offers the extension where it is empty. Any thread.
#include "vistrel_core_export.h"

#include <QString>

class VISTREL_CORE_EXPORT ExtensionInstalls {
public:
    enum class Family { Firefox, Chromium };

    static QString key(Family family);
    // False when the settings file cannot be written; a version that is no version is not stored.
    static bool remember(Family family, const QString& version);
    static QString version(Family family);
};
