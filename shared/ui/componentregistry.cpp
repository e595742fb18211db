#include "componentregistry.h"

#include "automationresult.h"
#include "controlentries.h"
#include "icontrolplugin.h"
#include "settingshive.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QRegularExpression>

#include <algorithm>

#include <dlfcn.h>

namespace {
constexpr qsizetype maxProgIdLength = 39;
}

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

bool ComponentRegistry::registerComponents(const QString& libraryPath, const QStringList& progIds)
{
    if (!QDir::isAbsolutePath(libraryPath) || progIds.isEmpty()
        || !std::all_of(progIds.begin(), progIds.end(), isValidProgId))
        return false;
    SettingsHive classes(SettingsHive::Hive::Classes);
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
    return SettingsHive(SettingsHive::Hive::Classes).text(libraryKey(progId), QString());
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
    // The library is running this code, so it is loaded already; the loader only finds its root
    // object, and giving the loader's hold back leaves the caller's own hold in place.
    QPluginLoader loader(libraryPath);
    const auto* plugin = loader.load() ? qobject_cast<IControlPlugin*>(loader.instance()) : nullptr;
    std::optional<QStringList> progIds;
    if (plugin)
        progIds = plugin->progIds();
    loader.unload();
    return progIds;
}
