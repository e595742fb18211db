#pragma once

#include "vistrel_platform_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The text of one INI settings file, read the way QSettings reads it and changed in place: a change
// rewrites only the line of the value it sets or removes, or adds one line under the value's section
// or a new section at the end. Comments (";" and "#"), blank lines, lines QSettings skips and the order
// of everything stay as they are. A value object, not thread-safe; a change that would alter any other
// value of the file (text ending inside quotes, say) is refused and leaves the text as it was.
class VISTREL_PLATFORM_EXPORT SettingsIniFile {
public:
    explicit SettingsIniFile(const QByteArray& content = {});

    const QByteArray& content() const { return m_content; }

    // Keys are QSettings key paths such as "Software/Norvane/Vistrel/ServiceAddress/Port"; a group is a
    // key path without its last part, "" the top. The names directly below a group, sorted, as the file
    // spells them.
    QStringList childGroups(const QString& group) const;
    QStringList childKeys(const QString& group) const;

    // The key's value when QSettings reads it as a text. Of several lines of one key the one QSettings
    // reads counts: the last of the last section in the order of section names.
    std::optional<QString> text(const QString& key) const;

    // False, changing nothing, when the change cannot be made without touching other values.
    bool setText(const QString& key, const QString& text);
    // Removes every line of the key; true when the key is absent afterwards.
    bool remove(const QString& key);

private:
    // One line as QSettings splits the file: from its first non-blank byte to its end (a line break
    // outside quotes, a ";" starting a comment, or the end of the file); a "\" continues it.
    struct Line {
        qsizetype start = 0;
        qsizetype end = 0;
        qsizetype equals = -1; // the first "=" outside quotes
    };
    struct Entry {
        QString key;
        QString section; // "" for [General], else "name/"
        Line line;
    };
    // One section header; a value added to the section goes after the line at insertAt.
    struct Section {
        QString prefix;
        qsizetype insertAt = 0;
    };

    static bool readLine(QByteArrayView data, qsizetype& position, Line& line);
    void parse();
    QStringList children(const QString& group, bool groups) const;
    QByteArrayView valueBytes(const Line& line) const;
    QMap<QString, QByteArray> rawValues() const;
    QByteArray lineBreak() const;
    qsizetype nextLineStart(qsizetype position) const;
    QByteArray withValueReplaced(const Line& line, const QByteArray& value) const;
    QByteArray withValueAdded(const QString& key, const QByteArray& value) const;
    bool accept(const QByteArray& changed, const QString& key, const std::optional<QString>& expected);

    QByteArray m_content;
    QList<Entry> m_entries; // in file order
    QList<Section> m_sections; // in file order
    QMap<QString, qsizetype> m_values; // each key's entry that QSettings reads
};
