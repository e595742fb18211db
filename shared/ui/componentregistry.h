#pragma once

// The controls' entries in the classes file: which library makes the control of a programmatic
// identifier. Static; callable from any thread. The file is read afresh on every call. Bad identifiers
// and failed writes are reported by the result.
#include "settings/settingshive.h"
#include "vistrel_ui_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Layout of the classes file (vistrel-config's "controls" command reads the same layout):
//   key "<ProgID>\Library", default value (text): absolute path of the library that makes the control.
// A control is entered under its identifier with the version suffix ("itemsheet.ShareFileUI.1") and
// under the one without ("itemsheet.ShareFileUI"); both name the same library. Identifiers match
// without regard to case, like every key of the file.
class VISTREL_UI_EXPORT ComponentRegistry {
public:
    // What the registration entry points of a control library answer.
    enum RegistrationResult : int {
        RegistrationDone = 0,
        RegistrationFailed = 1,
    };

    struct Entry {
        QString progId;
        QString library;
        bool operator==(const Entry&) const = default;
    };

    // Letters, digits and "_" in parts joined by ".", at most 39 characters: "postpanel.ShareUI.1".
    static bool isValidProgId(const QString& progId);
    // The identifier without its version suffix; unchanged when it has none.
    static QString versionIndependent(const QString& progId);

    // Enters each identifier and its form without version for the library, in the classes file
    // `hive` (the machine's, or the user's own). False when the library path is not absolute, an
    // identifier is invalid (then nothing is written) or a write failed.
    static bool registerComponents(
        const QString& libraryPath, const QStringList& progIds, SettingsHive::Hive hive = SettingsHive::Hive::Classes);
    // Removes those of the identifiers' entries that name this library; entries another library
    // made are left alone. False when a removal failed.
    static bool unregisterComponents(const QString& libraryPath, const QStringList& progIds);

    // The library entered for the identifier, in the user's classes file or else in the machine's;
    // none when it is not registered or invalid.
    static std::optional<QString> libraryFor(const QString& progId);
    // Every control entry of the file, sorted by identifier.
    static QList<Entry> registeredControls();

    // The registration entry points of a control library: the library holding address is found, its
    // identifiers are read from its plugin metadata, and entered or removed.
    static int registerLibraryAt(const void* address);
    static int unregisterLibraryAt(const void* address);
    // The identifiers the control library at `libraryPath` makes, read from its plugin metadata
    // without loading it; none when it is no control library.
    static std::optional<QStringList> pluginProgIds(const QString& libraryPath);

private:
    static QString libraryKey(const QString& progId);
    static QStringList withVersionIndependent(const QStringList& progIds);
    static QString libraryContaining(const void* address);
    static std::optional<QString> lookUp(SettingsHive::Hive hive, const QString& progId);
};
