/*
 * Redirects environment variables to paths in the sandbox's temporary folder. Each variable's
 * earlier value is recorded before it is changed, and restore() puts the records back in reverse
 * order. A static pointer tracks the live sandbox, so constructing one first restores the sandbox
 * before it. Every path getter is derived from the temporary folder.
 */
#include "settingssandbox.h"

#include <QDir>
#include <QFile>

SettingsSandbox* SettingsSandbox::s_live = nullptr;

SettingsSandbox::SettingsSandbox(Parts parts)
{
    // Returning before s_live or any variable is touched is what lets isValid() false mean nothing
    // changed.
    if (!m_dir.isValid())
        return;
    // The previous sandbox is restored before anything is set, so this sandbox records the true
    // originals rather than the previous sandbox's paths. The previous sandbox's list is emptied,
    // so its own destructor later restores nothing.
    if (s_live)
        s_live->restore();
    s_live = this;
    if (parts.testFlag(Part::Config))
        set("XDG_CONFIG_HOME", configHome());
    if (parts.testFlag(Part::Machine))
        set("VISTREL_MACHINE_CONF", machineFile());
    if (parts.testFlag(Part::Classes)) {
        set("VISTREL_CLASSES_CONF", classesFile());
        unset("VISTREL_USER_CLASSES_CONF");
    }
    // Unlike the config and etc paths, these three folders are created up front.
    const std::pair<Part, std::pair<const char*, QString>> folders[] = {
        { Part::Cache, { "XDG_CACHE_HOME", cacheHome() } },
        { Part::Data, { "XDG_DATA_HOME", dataHome() } },
        { Part::Home, { "HOME", home() } },
    };
    for (const auto& [part, variable] : folders) {
        if (!parts.testFlag(part))
            continue;
        QDir().mkpath(variable.second);
        set(variable.first, variable.second);
    }
}

SettingsSandbox::~SettingsSandbox()
{
    // A superseded sandbox leaves s_live pointing at the newer one. Its own list was already
    // cleared, so restore() does nothing.
    if (s_live == this)
        s_live = nullptr;
    restore();
}

void SettingsSandbox::restore()
{
    // Last set, first restored, so a variable set twice gets its first value back.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        // nullopt marks a variable that was unset at first, so it is removed again rather than set
        // to an empty value.
        if (saved->second)
            qputenv(saved->first.constData(), *saved->second);
        else
            qunsetenv(saved->first.constData());
    }
    m_saved.clear();
}

bool SettingsSandbox::isValid() const { return m_dir.isValid(); }

QString SettingsSandbox::path() const { return m_dir.path(); }

QString SettingsSandbox::filePath(const QString& name) const { return m_dir.filePath(name); }

QString SettingsSandbox::configHome() const { return filePath(QStringLiteral("config")); }

QString SettingsSandbox::userFile() const { return filePath(QStringLiteral("config/Norvane/Vistrel.conf")); }

QString SettingsSandbox::machineFile() const { return filePath(QStringLiteral("etc/machine.conf")); }

QString SettingsSandbox::classesFile() const { return filePath(QStringLiteral("etc/classes.conf")); }

QString SettingsSandbox::cacheHome() const { return filePath(QStringLiteral("cache")); }

QString SettingsSandbox::dataHome() const { return filePath(QStringLiteral("data")); }

QString SettingsSandbox::home() const { return filePath(QStringLiteral("home")); }

void SettingsSandbox::set(const char* name, const QString& value)
{
    remember(name);
    qputenv(name, QFile::encodeName(value));
}

void SettingsSandbox::unset(const char* name)
{
    remember(name);
    qunsetenv(name);
}

// No copy is kept. The current process environment already carries every set() and unset(),
// including later ones.
QProcessEnvironment SettingsSandbox::environment() const { return QProcessEnvironment::systemEnvironment(); }

void SettingsSandbox::remember(const char* name)
{
    // A name changed twice gets two entries, and only the first holds the original value.
    m_saved.emplace_back(
        QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
}
