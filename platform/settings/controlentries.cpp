/*
 * Lists the controls registered in the classes file: each top-level key whose Library subkey holds
 * a text default value, sorted by identifier.
 */
#include "settings/controlentries.h"

#include "settings/settingshive.h"

#include <algorithm>

QString ControlEntries::libraryKey(const QString& progId) { return progId + QStringLiteral("\\Library"); }

QList<ControlEntries::Entry> ControlEntries::all()
{
    const SettingsHive classes(SettingsHive::Hive::Classes);
    QList<Entry> entries;
    for (const QString& key : classes.subKeys(QString())) {
        // An empty name reads the key's default value; a key lacking one, or holding a number or
        // bytes there, is left out.
        if (const auto library = classes.text(libraryKey(key), QString()))
            entries.append({ key, *library });
    }
    std::sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.progId.compare(b.progId, Qt::CaseInsensitive) < 0; });
    return entries;
}
