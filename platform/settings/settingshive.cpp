#include "settings/settingshive.h"

#include "settings/installprefix.h"
#include "settings/settingsinifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The key's default value, named as in exported registry files. A real value cannot take this name.
const QString defaultValueName = QStringLiteral("@");

const QLatin1String numberTag("number:");
const QLatin1String textTag("text:");
const QLatin1String binaryTag("binary:");

QString invalidLocationText()
{
    return QStringLiteral("no value can be stored under an empty key path, with a \"/\" in its key path or name, "
                          "or under the name \"@\"");
}

constexpr QFileDevice::Permissions privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QStringList keyParts(const QString& key) { return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

QString storedName(const QString& name) { return name.isEmpty() ? defaultValueName : name; }

// Exact spelling first; otherwise the first entry that differs only in case, as the registry would find it.
std::optional<QString> findEntry(const QStringList& entries, const QString& wanted)
{
    if (entries.contains(wanted))
        return wanted;
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return std::nullopt;
}

// The key's group path ("a/b/c") as the file spells it, each part found as findEntry finds it. With
// create set, missing parts are taken as spelled, ready for a write; otherwise there is no such group.
std::optional<QString> findGroup(const SettingsIniFile& file, const QStringList& parts, bool create)
{
    QString group;
    for (const QString& part : parts) {
        const auto existing = findEntry(file.childGroups(group), part);
        if (!existing && !create)
            return std::nullopt;
        group += (group.isEmpty() ? QString() : QStringLiteral("/")) + existing.value_or(part);
    }
    return group;
}

// The key path of a value that is in the file, as the file spells it.
std::optional<QString> findValue(const SettingsIniFile& file, const QString& key, const QString& name)
{
    const auto group = findGroup(file, keyParts(key), false);
    if (!group)
        return std::nullopt;
    const auto entry = findEntry(file.childKeys(*group), storedName(name));
    return entry ? std::optional(*group + QLatin1Char('/') + *entry) : std::nullopt;
}

// INI files keep no types, so each value is stored as text led by its type:
// "number:<decimal 32-bit>", "text:<text>" or "binary:<lower-case hex>".
// A value without a known tag, or with a malformed body, reads as missing.
QString encode(const SettingsHive::Value& value)
{
    if (const auto* number = std::get_if<quint32>(&value))
        return numberTag + QString::number(*number);
    if (const auto* text = std::get_if<QString>(&value))
        return textTag + *text;
    return binaryTag + QString::fromLatin1(std::get<QByteArray>(value).toHex());
}

std::optional<SettingsHive::Value> decode(const std::optional<QString>& stored)
{
    if (!stored)
        return std::nullopt;
    const QString& raw = *stored;
    if (raw.startsWith(numberTag)) {
        bool ok = false;
        const uint number = QStringView(raw).mid(numberTag.size()).toUInt(&ok, 10);
        return ok ? std::optional<SettingsHive::Value>(quint32(number)) : std::nullopt;
    }
    if (raw.startsWith(textTag))
        return raw.mid(textTag.size());
    if (raw.startsWith(binaryTag)) {
        const QByteArray hex = raw.mid(binaryTag.size()).toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex skips what it cannot read; only an exact round trip is a well-formed value.
        return bytes.toHex() == hex ? std::optional<SettingsHive::Value>(bytes) : std::nullopt;
    }
    return std::nullopt;
}

template <typename T> std::optional<T> valueAs(const std::optional<SettingsHive::Value>& value)
{
    if (value && std::holds_alternative<T>(*value))
        return std::get<T>(*value);
    return std::nullopt;
}

QString confFile(const char* variable, const QString& fallbackName)
{
    const QString configured = qEnvironmentVariable(variable);
    if (!configured.isEmpty())
        return configured;
    return InstallPrefix::settingsFolder() + QLatin1Char('/') + fallbackName;
}

} // namespace

SettingsHive::SettingsHive(Hive hive)
    : m_hive(hive)
    , m_path(filePath(hive))
{
}

QString SettingsHive::filePath(Hive hive)
{
    switch (hive) {
    case Hive::User:
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Norvane/Vistrel.conf");
    case Hive::Machine:
        return confFile("VISTREL_MACHINE_CONF", QStringLiteral("machine.conf"));
    case Hive::Classes:
        return confFile("VISTREL_CLASSES_CONF", QStringLiteral("classes.conf"));
    case Hive::UserClasses:
        if (const QString configured = qEnvironmentVariable("VISTREL_USER_CLASSES_CONF"); !configured.isEmpty())
            return configured;
        if (!qEnvironmentVariableIsEmpty("VISTREL_CLASSES_CONF"))
            return {};
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Norvane/classes.conf");
    }
    return {};
}

bool SettingsHive::isValidLocation(const QString& key, const QString& name)
{
    // The settings file takes "/" as its own separator, so neither a key nor a name may hold one.
    const QStringList parts = keyParts(key);
    return !parts.isEmpty() && !key.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('/'))
        && name != defaultValueName;
}

std::optional<SettingsHive::Value> SettingsHive::value(const QString& key, const QString& name) const
{
    if (!isValidLocation(key, name))
        return std::nullopt;
    const SettingsIniFile file = read();
    const auto stored = findValue(file, key, name);
    return stored ? decode(file.text(*stored)) : std::nullopt;
}

std::optional<quint32> SettingsHive::number(const QString& key, const QString& name) const
{
    return valueAs<quint32>(value(key, name));
}

std::optional<QString> SettingsHive::text(const QString& key, const QString& name) const
{
    return valueAs<QString>(value(key, name));
}

std::optional<QByteArray> SettingsHive::binary(const QString& key, const QString& name) const
{
    return valueAs<QByteArray>(value(key, name));
}

QStringList SettingsHive::subKeys(const QString& key) const
{
    if (key.contains(QLatin1Char('/')))
        return {};
    const SettingsIniFile file = read();
    const auto group = findGroup(file, keyParts(key), false);
    return group ? file.childGroups(*group) : QStringList();
}

bool SettingsHive::setValue(const QString& key, const QString& name, const Value& value)
{
    if (!isValidLocation(key, name))
        return fail(invalidLocationText());
    return rewrite([&](SettingsIniFile& file) {
        const QString group = *findGroup(file, keyParts(key), true);
        const QString entry = findEntry(file.childKeys(group), storedName(name)).value_or(storedName(name));
        return file.setText(group + QLatin1Char('/') + entry, encode(value));
    });
}

bool SettingsHive::setNumber(const QString& key, const QString& name, quint32 value)
{
    return setValue(key, name, Value(value));
}

bool SettingsHive::setText(const QString& key, const QString& name, const QString& value)
{
    return setValue(key, name, Value(value));
}

bool SettingsHive::setBinary(const QString& key, const QString& name, const QByteArray& value)
{
    return setValue(key, name, Value(value));
}

bool SettingsHive::remove(const QString& key, const QString& name)
{
    if (!isValidLocation(key, name))
        return fail(invalidLocationText());
    if (!findValue(read(), key, name))
        return true;
    return rewrite([&](SettingsIniFile& file) {
        const auto stored = findValue(file, key, name);
        return !stored || file.remove(*stored);
    });
}

SettingsIniFile SettingsHive::read() const
{
    if (m_path.isEmpty())
        return SettingsIniFile(QByteArray());
    QFile file(m_path);
    return SettingsIniFile(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

bool SettingsHive::rewrite(const std::function<bool(SettingsIniFile&)>& change)
{
    m_error.clear();
    if (m_path.isEmpty())
        return fail(QStringLiteral("no such settings file is in use"));
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return fail(QStringLiteral("the file's folder cannot be made"));
    // QSettings takes the same lock, so writers of either kind take turns on the file.
    const QString lockPath = m_path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!lock.lock())
        return fail(QStringLiteral("the lock file %1 cannot be made").arg(lockPath));

    QFile file(m_path);
    QByteArray original;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
        original = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
        file.close();
        if (!QFileInfo(m_path).isWritable())
            return fail(QStringLiteral("the file is read-only"));
    }

    SettingsIniFile text(original);
    if (!change(text))
        return fail(QStringLiteral("the change would alter other lines of the file too (does the file end inside "
                                   "quotes or after a backslash?)"));
    if (text.content() == original) {
        if (!file.exists() || m_hive != Hive::User || makePrivate())
            return true;
        return fail(QStringLiteral("the file cannot be made private"));
    }
    return writeFile(text.content());
}

bool SettingsHive::writeFile(const QByteArray& content)
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("no new file can be made beside it (%1)").arg(file.errorString()));
    // The user file holds the sealed credentials, so its new text is private before a byte is written.
    // Any other file keeps the mode of the file it replaces.
    if (m_hive == Hive::User && !file.setPermissions(privateMode))
        return fail(QStringLiteral("the new file cannot be made private (%1)").arg(file.errorString()));
    if (file.write(content) != content.size() || !file.commit())
        return fail(QStringLiteral("the new text cannot be written (%1)").arg(file.errorString()));
    return true;
}

bool SettingsHive::makePrivate() const
{
    constexpr QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((QFile::permissions(m_path) & modeBits) == privateMode)
        return true;
    return QFile::setPermissions(m_path, privateMode);
}

bool SettingsHive::fail(const QString& reason)
{
    m_error = reason;
    return false;
}
