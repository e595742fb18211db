/*
 * Reads and writes setting values through a fresh SettingsHive on every call, so nothing is cached
 * between calls. Numbers and texts go to the user hive under the given key with a Settings subkey
 * appended; binary values use the hive and the key exactly as given.
 */
#include "core/settingsstore.h"

QString SettingsStore::rootKey() { return QStringLiteral("Software\\Norvane\\Vistrel"); }

QString SettingsStore::tipsKey() { return rootKey() + QStringLiteral("\\Tips"); }

quint32 SettingsStore::readSettingNumber(const QString& key, const QString& name, quint32 defaultValue)
{
    // Whenever number() has no value, the caller's default comes back unchanged.
    return SettingsHive(SettingsHive::Hive::User).number(settingsKey(key), name).value_or(defaultValue);
}

bool SettingsStore::writeSettingNumber(const QString& key, const QString& name, quint32 value)
{
    return SettingsHive(SettingsHive::Hive::User).setNumber(settingsKey(key), name, value);
}

QString SettingsStore::readSettingText(const QString& key, const QString& name, const QString& defaultValue)
{
    return SettingsHive(SettingsHive::Hive::User).text(settingsKey(key), name).value_or(defaultValue);
}

bool SettingsStore::writeSettingText(const QString& key, const QString& name, const QString& text)
{
    return SettingsHive(SettingsHive::Hive::User).setText(settingsKey(key), name, text);
}

std::optional<QByteArray> SettingsStore::readBinary(SettingsHive::Hive hive, const QString& key, const QString& name)
{
    return SettingsHive(hive).binary(key, name);
}

bool SettingsStore::writeBinary(
    SettingsHive::Hive hive, const QString& key, const QString& name, const QByteArray& bytes)
{
    return SettingsHive(hive).setBinary(key, name, bytes);
}

// For a key "Foo" the values sit under "Foo\Settings".
QString SettingsStore::settingsKey(const QString& key) { return key + QStringLiteral("\\Settings"); }
