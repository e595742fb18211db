#include "settingshive.h"

#include "installprefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// The key's default value, named as in exported registry files. A real value cannot take this name.
const QString defaultValueName = QStringLiteral("@");

const QLatin1String numberTag("number:");
const QLatin1String textTag("text:");
const QLatin1String binaryTag("binary:");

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

// Moves into the key's group. With create set, missing parts are entered as spelled, ready for a write.
bool enterKey(QSettings& settings, const QStringList& parts, bool create)
{
    for (const QString& part : parts) {
        const auto existing = findEntry(settings.childGroups(), part);
        if (!existing && !create)
            return false;
        settings.beginGroup(existing.value_or(part));
    }
    return true;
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

std::optional<SettingsHive::Value> decode(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString raw = stored.toString();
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
    return InstallPrefix::path() + QStringLiteral("/etc/vistrel/") + fallbackName;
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
    QSettings settings(m_path, QSettings::IniFormat);
    if (!enterKey(settings, keyParts(key), false))
        return std::nullopt;
    const auto entry = findEntry(settings.childKeys(), storedName(name));
    return entry ? decode(settings.value(*entry)) : std::nullopt;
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
    QSettings settings(m_path, QSettings::IniFormat);
    if (!enterKey(settings, keyParts(key), false))
        return {};
    return settings.childGroups();
}

bool SettingsHive::setValue(const QString& key, const QString& name, const Value& value)
{
    if (!isValidLocation(key, name) || !readsCleanly() || !prepareFile())
        return false;
    QSettings settings(m_path, QSettings::IniFormat);
    enterKey(settings, keyParts(key), true);
    settings.setValue(findEntry(settings.childKeys(), storedName(name)).value_or(storedName(name)), encode(value));
    return finishWrite(settings);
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
        return false;
    QSettings settings(m_path, QSettings::IniFormat);
    if (!enterKey(settings, keyParts(key), false))
        return true;
    const auto entry = findEntry(settings.childKeys(), storedName(name));
    if (!entry)
        return true;
    if (!readsCleanly() || !prepareFile())
        return false;
    settings.remove(*entry);
    return finishWrite(settings);
}

bool SettingsHive::readsCleanly() const
{
    QFile original(m_path);
    if (!original.exists())
        return true;
    // QSettings tells only the first reader in a process that a file is malformed, and a write would
    // rewrite it without what it could not read. A private copy is always read afresh; it stays in the
    // file's own folder because the user file holds sealed credentials.
    QTemporaryFile copy(m_path + QStringLiteral(".check-XXXXXX"));
    if (!original.open(QIODevice::ReadOnly) || !copy.open() || copy.write(original.readAll()) != original.size()
        || !copy.flush())
        return false;
    return QSettings(copy.fileName(), QSettings::IniFormat).status() == QSettings::NoError;
}

bool SettingsHive::prepareFile() const
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    if (m_hive != Hive::User)
        return true;
    // The user file holds the sealed credentials: it is born private, and the atomic replace
    // carries the existing file's mode over to the new one.
    QFile file(m_path);
    if (!file.exists() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateMode))
        return true;
    return makePrivate();
}

bool SettingsHive::finishWrite(QSettings& settings) const
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
    return m_hive != Hive::User || makePrivate();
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
