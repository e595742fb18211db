#include "componentregistry.h"

#include "automationresult.h"
#include "controlentries.h"
#include "icontrolplugin.h"
#include "settingshive.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QPluginLoader>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <map>

#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>

namespace {
constexpr qsizetype maxProgIdLength = 39;

// A change of the classes file within this time of a lookup may not move its times (their steps are
// coarse), so answers read from a file younger than this are not kept.
constexpr std::chrono::milliseconds settledAge(200);

// What identifies one version of a file: replacing or writing it changes at least one of these.
struct FileState {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified {};
    timespec changed {};

    bool operator==(const FileState& other) const
    {
        return path == other.path && device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
            && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// Nothing for a file that is missing, or too young to trust its times.
std::optional<FileState> settledState(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto age = std::chrono::seconds(now.tv_sec - info.st_ctim.tv_sec)
        + std::chrono::nanoseconds(now.tv_nsec - info.st_ctim.tv_nsec);
    if (age < settledAge)
        return std::nullopt;
    return FileState { path, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim };
}

// The libraries looked up in one version of the classes file, by identifier in lower case.
struct LookupCache {
    QMutex mutex;
    FileState file;
    QHash<QString, std::optional<QString>> libraries;
};

// One cache per classes file (the machine's and the user's), by path.
LookupCache& lookupCache(const QString& path)
{
    static auto* mutex = new QMutex; // never destroyed: lookups may run while statics go
    static auto* caches = new std::map<QString, LookupCache>;
    const QMutexLocker locker(mutex);
    return (*caches)[path];
}
} // namespace

bool ComponentRegistry::isValidProgId(const QString& progId)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z0-9_]+)*$"));
    return progId.size() <= maxProgIdLength && pattern.match(progId).hasMatch();
}

QString ComponentRegistry::versionIndependent(const QString& progId)
{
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
    if (!QDir::isAbsolutePath(libraryPath) || progIds.isEmpty()
        || !std::all_of(progIds.begin(), progIds.end(), isValidProgId))
        return false;
    SettingsHive classes(hive);
    const QStringList all = withVersionIndependent(progIds);
    return std::all_of(all.begin(), all.end(), [&classes, &libraryPath](const QString& progId) {
        return classes.setText(libraryKey(progId), QString(), libraryPath);
    });
}

bool ComponentRegistry::unregisterComponents(const QString& libraryPath, const QStringList& progIds)
{
    SettingsHive classes(SettingsHive::Hive::Classes);
    bool removed = true;
    for (const QString& progId : withVersionIndependent(progIds)) {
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
    return lookUp(SettingsHive::Hive::Classes, progId);
}

std::optional<QString> ComponentRegistry::lookUp(SettingsHive::Hive hive, const QString& progId)
{
    const SettingsHive classes(hive);
    if (classes.filePath().isEmpty())
        return std::nullopt;
    const auto state = settledState(classes.filePath());
    if (!state)
        return classes.text(libraryKey(progId), QString());
    LookupCache& cache = lookupCache(classes.filePath());
    const QString key = progId.toLower();
    {
        const QMutexLocker locker(&cache.mutex);
        if (cache.file == *state && cache.libraries.contains(key))
            return cache.libraries.value(key);
    }
    const std::optional<QString> library = classes.text(libraryKey(progId), QString());
    // Kept only when the file is still the version looked at before reading it.
    if (settledState(classes.filePath()) == state) {
        const QMutexLocker locker(&cache.mutex);
        if (!(cache.file == *state)) {
            cache.file = *state;
            cache.libraries.clear();
        }
        cache.libraries.insert(key, library);
    }
    return library;
}

QList<ComponentRegistry::Entry> ComponentRegistry::registeredControls()
{
    QList<Entry> entries;
    for (const ControlEntries::Entry& entry : ControlEntries::all()) {
        if (isValidProgId(entry.progId))
            entries.append({ entry.progId, entry.library });
    }
    return entries;
}

int ComponentRegistry::registerLibraryAt(const void* address)
{
    const QString library = libraryContaining(address);
    const auto progIds = pluginProgIds(library);
    return progIds && registerComponents(library, *progIds) ? AutomationResult::S_OK : AutomationResult::E_FAIL;
}

int ComponentRegistry::unregisterLibraryAt(const void* address)
{
    const QString library = libraryContaining(address);
    const auto progIds = pluginProgIds(library);
    return progIds && unregisterComponents(library, *progIds) ? AutomationResult::S_OK : AutomationResult::E_FAIL;
}

QString ComponentRegistry::libraryKey(const QString& progId) { return ControlEntries::libraryKey(progId); }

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
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
}

std::optional<QStringList> ComponentRegistry::pluginProgIds(const QString& libraryPath)
{
    if (libraryPath.isEmpty())
        return std::nullopt;
    QPluginLoader loader(libraryPath);
    // Identifiers in the plugin's metadata are read without loading it: a control that needs Qt
    // WebEngine maps it only when one is made.
    const QJsonArray listed
        = loader.metaData().value(QLatin1String("MetaData")).toObject().value(QLatin1String("progIds")).toArray();
    if (!listed.isEmpty()) {
        QStringList progIds;
        for (const QJsonValue& progId : listed)
            progIds << progId.toString();
        return progIds;
    }
    // Otherwise the root object says. When the library is running this code it is loaded already;
    // giving the loader's hold back leaves the caller's own hold in place.
    const auto* plugin = loader.load() ? qobject_cast<IControlPlugin*>(loader.instance()) : nullptr;
    std::optional<QStringList> progIds;
    if (plugin)
        progIds = plugin->progIds();
    loader.unload();
    return progIds;
}
