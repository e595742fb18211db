#pragma once

#include "vistrel_core_export.h"

#include "settings/settingshive.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The settings every program keeps under the product key. Numbers and texts live in the user's
// "<key>\Settings"; binary values may sit in any hive. Reads fall back to the given default;
// writes report whether they reached the disk, and callers are free to ignore that.
class VISTREL_CORE_EXPORT SettingsStore {
public:
    static QString rootKey(); // "Software\Norvane\Vistrel"
    static QString tipsKey(); // rootKey() + "\Tips"

    static quint32 readSettingNumber(const QString& key, const QString& name, quint32 defaultValue);
    static bool writeSettingNumber(const QString& key, const QString& name, quint32 value);
    static QString readSettingText(const QString& key, const QString& name, const QString& defaultValue = {});
    static bool writeSettingText(const QString& key, const QString& name, const QString& text);

    static std::optional<QByteArray> readBinary(SettingsHive::Hive hive, const QString& key, const QString& name);
    static bool writeBinary(SettingsHive::Hive hive, const QString& key, const QString& name, const QByteArray& bytes);

private:
    static QString settingsKey(const QString& key);
};
