#pragma once

#include "vistrel_platform_export.h"

#include <QString>
#include <QStringList>

#include <optional>

// A file in the desktop-entry format (desktop entries, autostart entries, D-Bus service files):
// groups of "Key=value" lines. Reading keeps every line, so writing back changes only the keys
// that were set. A value object; files are written whole and atomically, failures answer false.
class VISTREL_PLATFORM_EXPORT DesktopEntryFile {
public:
    DesktopEntryFile() = default;

    // Nothing when the file cannot be read.
    static std::optional<DesktopEntryFile> read(const QString& filePath);

    bool isEmpty() const { return m_lines.isEmpty(); }
    bool hasGroup(const QString& group) const { return groupLine(group) >= 0; }
    // The first value of `key` in `group` with the format's escapes undone; nothing when absent.
    std::optional<QString> value(const QString& group, const QString& key) const;
    // Sets the first `key` of `group` to `rawValue` as it is (escaping is the caller's), adding the
    // key after the group's last line, or the group at the end.
    void setValue(const QString& group, const QString& key, const QString& rawValue);

    // Writes every line, creating the folder; false when the file could not be written.
    bool write(const QString& filePath) const;

    static QString unescaped(const QString& value);

private:
    qsizetype groupLine(const QString& group) const;
    static QString keyOf(const QString& line);
    static bool isGroupLine(const QString& line);

    QStringList m_lines;
};
