#pragma once

// The welcome page's offer of the browser extension (link 231): made when the default browser is
// Firefox or of the Chromium family and the extension has not run there yet (its host records each
// family's version, ExtensionInstalls). The link opens a page of our own, written into the cache
// folder, that says how to add the extension to that browser. Pure functions; GUI thread for
// defaultBrowserCommand() (it asks the desktop).
#include "core/extensioninstalls.h"

#include <QString>
#include <QStringList>

#include <optional>

class ToolbarOffer {
public:
    // The family of the browser `command` starts (program names compared in lower case).
    static std::optional<ExtensionInstalls::Family> familyOf(const QStringList& command);
    // The family to offer the extension for, or nothing.
    static std::optional<ExtensionInstalls::Family> offer(const QStringList& defaultBrowserCommand);
    static QStringList defaultBrowserCommand();
    static QString linkText(ExtensionInstalls::Family family);
    // Writes the page that says how to add the unpacked extension in `extensionFolder`, into
    // `folder`; its path, or empty when it cannot be written.
    static QString writeGuide(ExtensionInstalls::Family family, const QString& extensionFolder, const QString& folder);
    // Where the installed suite keeps the unpacked extension.
    static QString extensionFolder(const QString& installFolder);
};
