#pragma once

#include "vistrel_platform_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

#include <functional>

class SettingsIniFile;

// One settings file holding keys and typed values the way the registry does: key paths such as
// "Software\Norvane\Vistrel\ServiceAddress", value names such as "Port", and an empty name for the
// key's default value. Key paths and value names match without regard to case.
//
// Every operation opens the file afresh, because other processes (and vistrel-config) change it.
// A read never fails: a missing, unreadable or wrongly typed value is simply absent. A write changes
// only the value's line and keeps the rest of the file (comments, blank lines, lines it does not
// understand) as it is; a write it cannot make that way fails before touching the file.
class VISTREL_PLATFORM_EXPORT SettingsHive {
public:
    // UserClasses is the user's own classes file, read before the machine's (see filePath).
    enum class Hive { User, Machine, Classes, UserClasses };

    // A 32-bit number, a text or raw bytes.
    using Value = std::variant<quint32, QString, QByteArray>;

    explicit SettingsHive(Hive hive);

    // The file of the hive. The user's classes file is $VISTREL_USER_CLASSES_CONF, else
    // <user config folder>/Norvane/classes.conf; a $VISTREL_CLASSES_CONF names the one classes file in
    // use, so with it alone there is no user's classes file (empty path: nothing read, writes fail).
    static QString filePath(Hive hive);
    QString filePath() const { return m_path; }

    // False for locations the file cannot hold: an empty key path, or a "/" in a key or value name.
    static bool isValidLocation(const QString& key, const QString& name);

    std::optional<Value> value(const QString& key, const QString& name) const;
    std::optional<quint32> number(const QString& key, const QString& name) const;
    std::optional<QString> text(const QString& key, const QString& name) const;
    std::optional<QByteArray> binary(const QString& key, const QString& name) const;

    // The names of the key's direct sub-keys as the file spells them; an empty key path lists the
    // top-level keys. A missing key has none.
    QStringList subKeys(const QString& key) const;

    // Writes replace the file atomically and report whether the value reached the disk; errorText()
    // then says why not.
    bool setValue(const QString& key, const QString& name, const Value& value);
    bool setNumber(const QString& key, const QString& name, quint32 value);
    bool setText(const QString& key, const QString& name, const QString& value);
    bool setBinary(const QString& key, const QString& name, const QByteArray& value);

    // True when the value is absent afterwards (whether or not it was there).
    bool remove(const QString& key, const QString& name);

    // Why the last write or removal failed.
    QString errorText() const { return m_error; }

private:
    SettingsIniFile read() const;
    // Applies the change to the file's text under the file's lock and writes the result, if it differs.
    bool rewrite(const std::function<bool(SettingsIniFile&)>& change);
    bool writeFile(const QByteArray& content);
    bool makePrivate() const;
    bool fail(const QString& reason);

    Hive m_hive;
    QString m_path;
    QString m_error;
};
