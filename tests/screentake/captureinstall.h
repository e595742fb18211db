#pragma once

// Points this process and the screentake it starts at an install folder of the test's own, whose Cache
// folder receives the captures. Returns that Cache folder, or "" when it cannot be set up.
#include "core/settingsstore.h"
#include "settings/settingshive.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

inline QString useOwnInstallFolder(const QTemporaryDir& install, QProcessEnvironment& environment)
{
    const QString machine = install.filePath(QStringLiteral("machine.conf"));
    qputenv("VISTREL_MACHINE_CONF", QFile::encodeName(machine));
    environment.insert(QStringLiteral("VISTREL_MACHINE_CONF"), machine);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const bool set = SettingsHive(SettingsHive::Hive::Machine)
                         .setText(SettingsStore::rootKey() + QStringLiteral("\\AppPath"), QString(), install.path());
    return set && QDir(install.path()).mkdir(QStringLiteral("Cache")) ? install.filePath(QStringLiteral("Cache"))
                                                                      : QString();
}
