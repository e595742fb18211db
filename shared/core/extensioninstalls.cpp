/*
 * Stores and reads the browser extension's version for each browser family in the user's settings,
 * under a subkey of the product's root key.
 */
#include "core/extensioninstalls.h"

#include "core/settingsstore.h"
#include "settings/settingshive.h"

#include <QRegularExpression>

namespace {

const QString versionName = QStringLiteral("Version");

} // namespace

QString ExtensionInstalls::key(Family family)
{
    return SettingsStore::rootKey()
        + (family == Family::Firefox ? QStringLiteral("\\Mozilla") : QStringLiteral("\\Chromium"));
}

bool ExtensionInstalls::remember(Family family, const QString& version)
{
    // What the extension says is a version: dotted numbers, nothing else reaches the file.
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    // One to four dot-separated groups of 1 to 9 digits: "115.0.2" is stored, while "1.2.3.4.5"
    // and "v1" are refused.
    if (!dotted.match(version).hasMatch())
        return false;
    // An unchanged version is not written again and counts as success.
    if (ExtensionInstalls::version(family) == version)
        return true;
    return SettingsHive(SettingsHive::Hive::User).setText(key(family), versionName, version);
}

QString ExtensionInstalls::version(Family family)
{
    return SettingsHive(SettingsHive::Hive::User).text(key(family), versionName).value_or(QString());
}
