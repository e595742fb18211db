#pragma once

// A throw-away home for one test's settings. While it lives, the parts it is made with lie in a
// temporary folder of its own, for this process and the programs it starts with the system
// environment: by default the user's settings folder (XDG_CONFIG_HOME), the machine file
// (VISTREL_MACHINE_CONF) and the classes file (VISTREL_CLASSES_CONF, a user classes file set from
// outside turned off). The cache and data folders and HOME move there only when asked for: programs
// with windows rebuild their font cache in a fresh cache folder. Every variable it set or changed
// (also through set() and unset()) is put back as it was when the sandbox goes, and its folder is
// removed. One sandbox lives at a time: a new one first puts back the variables of the one before, so
// `m_sandbox = std::make_unique<SettingsSandbox>()` in a test's init() starts each test afresh.
#include <QFlags>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

class SettingsSandbox {
public:
    enum class Part { Config = 0x1, Machine = 0x2, Classes = 0x4, Cache = 0x8, Data = 0x10, Home = 0x20 };
    Q_DECLARE_FLAGS(Parts, Part)
    static constexpr Parts settings() { return Parts(Part::Config) | Part::Machine | Part::Classes; }

    explicit SettingsSandbox(Parts parts = settings());
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    // False when the temporary folder could not be made; nothing was changed then.
    bool isValid() const;
    QString path() const;
    QString filePath(const QString& name) const;

    QString configHome() const; // <path>/config
    QString userFile() const; // <path>/config/Norvane/Vistrel.conf
    QString machineFile() const; // <path>/etc/machine.conf
    QString classesFile() const; // <path>/etc/classes.conf
    QString cacheHome() const; // <path>/cache, XDG_CACHE_HOME with Part::Cache
    QString dataHome() const; // <path>/data, XDG_DATA_HOME with Part::Data
    QString home() const; // <path>/home, HOME with Part::Home

    // Sets or removes another variable for the sandbox's life.
    void set(const char* name, const QString& value);
    void unset(const char* name);

    // The environment for a program the test starts: this process's, sandbox included.
    QProcessEnvironment environment() const;

private:
    void remember(const char* name);
    void restore();

    static SettingsSandbox* s_live;

    QTemporaryDir m_dir;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SettingsSandbox::Parts)
