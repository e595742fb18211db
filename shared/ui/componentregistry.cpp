/*
 * Maps control identifiers to the library that makes them, kept as text entries in the classes
 * settings files. Identifiers are checked against one pattern before any read or write, and each
 * one is stored twice: with its version suffix and without it. Registration by address finds the
 * shared library holding that address, reads its identifiers from plugin metadata and enters or
 * removes them. Lookups try the user's file before the machine's.
 */
#include "ui/componentregistry.h"

#include "settings/controlentries.h"
#include "settings/settingshive.h"
#include "ui/controlmetadata.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QPluginLoader>
#include <QRegularExpression>

#include <algorithm>

#include <dlfcn.h>

namespace {
constexpr qsizetype maxProgIdLength = 39;
} // namespace

bool ComponentRegistry::isValidProgId(const QString& progId)
{
    // The first part must start with a letter or "_", later parts may start with a digit, and no
    // part is empty: "a.B.1" matches, "1a.B" and "a..B" do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z0-9_]+)*$"));
    return progId.size() <= maxProgIdLength && pattern.match(progId).hasMatch();
}

QString ComponentRegistry::versionIndependent(const QString& progId)
{
    // Only the last part is taken, and only when it is all digits: "a.B.12" becomes "a.B", while
    // "a.B1" is kept.
    static const QRegularExpression version(QStringLiteral("\\.[0-9]+$"));
    const QRegularExpressionMatch match = version.match(progId);
    // "QZHTMLEditor.1" loses its suffix; a lone number is not a version.
    if (!match.hasMatch() || match.capturedStart() == 0)
        return progId;
    return progId.left(match.capturedStart());
}

bool ComponentRegistry::registerComponents(
    const QString& libraryPath, const QStringList& progIds, SettingsHive::Hive hive)
{
    // Every identifier is checked before the first write, so one bad identifier means nothing is
    // written.
    if (!QDir::isAbsolutePath(libraryPath) || progIds.isEmpty()
        || !std::all_of(progIds.begin(), progIds.end(), isValidProgId))
        return false;
    SettingsHive classes(hive);
    const QStringList all = withVersionIndependent(progIds);
    // all_of stops at the first failed write; entries written before it stay.
    return std::all_of(all.begin(), all.end(), [&classes, &libraryPath](const QString& progId) {
        return classes.setText(libraryKey(progId), QString(), libraryPath);
    });
}

bool ComponentRegistry::unregisterComponents(const QString& libraryPath, const QStringList& progIds)
{
    SettingsHive classes(SettingsHive::Hive::Classes);
    bool removed = true;
    for (const QString& progId : withVersionIndependent(progIds)) {
        // Only entries naming exactly this path are removed; invalid identifiers are skipped
        // without making the result false. Removal works only on the machine's classes file.
        if (isValidProgId(progId) && classes.text(libraryKey(progId), QString()) == libraryPath)
            removed = classes.remove(libraryKey(progId), QString()) && removed;
    }
    return removed;
}

std::optional<QString> ComponentRegistry::libraryFor(const QString& progId)
{
    if (!isValidProgId(progId))
        return std::nullopt;
    // The user's own entries come first, as the user's classes do before the machine's.
    for (const SettingsHive::Hive hive : { SettingsHive::Hive::UserClasses, SettingsHive::Hive::Classes }) {
        const std::optional<QString> library = lookUp(hive, progId);
        if (library && !library->isEmpty())
            return library;
    }
    // When neither file has a non-empty entry, the machine file's answer is returned as it is,
    // which may be an empty entry.
    return lookUp(SettingsHive::Hive::Classes, progId);
}

std::optional<QString> ComponentRegistry::lookUp(SettingsHive::Hive hive, const QString& progId)
{
    const SettingsHive classes(hive);
    // A hive without a file path is treated as holding no entries.
    if (classes.filePath().isEmpty())
        return std::nullopt;
    return classes.text(libraryKey(progId), QString());
}

QList<ComponentRegistry::Entry> ComponentRegistry::registeredControls()
{
    QList<Entry> entries;
    for (const ControlEntries::Entry& entry : ControlEntries::all()) {
        // Entries whose identifier fails the pattern are left out of the list.
        if (isValidProgId(entry.progId))
            entries.append({ entry.progId, entry.library });
    }
    return entries;
}

int ComponentRegistry::registerLibraryAt(const void* address)
{
    const QString library = libraryContaining(address);
    const auto progIds = pluginProgIds(library);
    return progIds && registerComponents(library, *progIds) ? RegistrationDone : RegistrationFailed;
}

int ComponentRegistry::unregisterLibraryAt(const void* address)
{
    const QString library = libraryContaining(address);
    const auto progIds = pluginProgIds(library);
    return progIds && unregisterComponents(library, *progIds) ? RegistrationDone : RegistrationFailed;
}

QString ComponentRegistry::libraryKey(const QString& progId) { return ControlEntries::libraryKey(progId); }

// Example: "a.B.1", "a.B.2" gives "a.B.1", "a.B", "a.B.2"; the second "a.B" is dropped as a
// duplicate, a comparison that is case-sensitive.
QStringList ComponentRegistry::withVersionIndependent(const QStringList& progIds)
{
    QStringList all;
    for (const QString& progId : progIds) {
        all.append(progId);
        const QString independent = versionIndependent(progId);
        if (independent != progId)
            all.append(independent);
    }
    all.removeDuplicates();
    return all;
}

QString ComponentRegistry::libraryContaining(const void* address)
{
    Dl_info info {};
    // dladdr fails, or gives no file name, when the address lies in no loaded object; the result
    // is then empty.
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    // Links are resolved, so the entry names the real library file; canonicalFilePath is empty
    // when the file no longer exists.
    return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
}

std::optional<QStringList> ComponentRegistry::pluginProgIds(const QString& libraryPath)
{
    const std::optional<ControlMetadata> metadata = ControlMetadata::ofLibrary(libraryPath);
    return metadata ? std::optional(metadata->progIds()) : std::nullopt;
}
