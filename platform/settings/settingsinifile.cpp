#include "settings/settingsinifile.h"

#include "settings/inisyntax.h"

#include <algorithm>
#include <numeric>

namespace {

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }
bool isBreak(char ch) { return ch == '\n' || ch == '\r'; }
bool isSpace(char ch) { return isBlank(ch) || isBreak(ch); }
bool isSpecial(char ch) { return isBreak(ch) || ch == '"' || ch == ';' || ch == '=' || ch == '\\'; }

// Whether the text's last line is empty or blank, so a section added after it needs no blank line first.
bool endsWithBlankLine(QByteArrayView text)
{
    if (text.isEmpty() || !isBreak(text.back()))
        return false;
    text.chop(text.endsWith("\r\n") ? 2 : 1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text.isEmpty() || isBreak(text.back());
}

} // namespace

SettingsIniFile::SettingsIniFile(const QByteArray& content)
    : m_content(content)
{
    parse();
}

QStringList SettingsIniFile::childGroups(const QString& group) const { return children(group, true); }

QStringList SettingsIniFile::childKeys(const QString& group) const { return children(group, false); }

std::optional<QString> SettingsIniFile::text(const QString& key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    return IniSyntax::unescapedText(valueBytes(m_entries.at(*found).line));
}

bool SettingsIniFile::setText(const QString& key, const QString& text)
{
    const QByteArray value = IniSyntax::escapedText(text);
    const auto found = m_values.constFind(key);
    const QByteArray changed
        = found != m_values.cend() ? withValueReplaced(m_entries.at(*found).line, value) : withValueAdded(key, value);
    return accept(changed, key, text);
}

bool SettingsIniFile::remove(const QString& key)
{
    if (!m_values.contains(key))
        return true;
    QByteArray changed = m_content;
    // From the last line up, so the positions of the earlier lines stay valid.
    for (auto entry = m_entries.crbegin(); entry != m_entries.crend(); ++entry) {
        if (entry->key != key)
            continue;
        qsizetype start = entry->line.start;
        while (start > 0 && isBlank(changed.at(start - 1)))
            --start;
        qsizetype end = entry->line.end;
        // A comment after the value stays, on a line of its own.
        if (end < changed.size() && isBreak(changed.at(end)))
            end += changed.sliced(end).startsWith("\r\n") ? 2 : 1;
        changed.remove(start, end - start);
    }
    return accept(changed, key, std::nullopt);
}

bool SettingsIniFile::readLine(QByteArrayView data, qsizetype& position, Line& line)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = position;
    while (line.start < size && isSpace(data.at(line.start)))
        ++line.start;
    qsizetype i = line.start;
    while (i < size) {
        const char ch = data.at(i++);
        if (!isSpecial(ch))
            continue;
        if (ch == '=') {
            if (!inQuotes && line.equals < 0)
                line.equals = i - 1;
        } else if (isBreak(ch)) {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            // The next byte is taken as it is; "\r\n" and "\n\r" after a backslash count as one break.
            if (i < size) {
                const char escaped = data.at(i++);
                if (i < size) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (i == line.start + 1) {
            // A ";" opening a line makes the whole line a comment.
            while (i < size && !isBreak(data.at(i)))
                ++i;
            while (i < size && isSpace(data.at(i)))
                ++i;
            line.start = i;
        } else if (!inQuotes) {
            // A ";" later in the line starts a comment that runs to the line's end.
            --i;
            break;
        }
    }
    position = i;
    line.end = i;
    return line.end > line.start;
}

void SettingsIniFile::parse()
{
    const QByteArrayView data(m_content);
    qsizetype position = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    QString section;
    Line line;
    while (readLine(data, position, line)) {
        const QByteArrayView text = data.sliced(line.start, line.end - line.start);
        if (text.startsWith('[')) {
            section = IniSyntax::sectionPrefix(text);
            m_sections.append({ section, line.end });
        } else if (line.equals >= 0) {
            const QByteArrayView name = data.sliced(line.start, line.equals - line.start).trimmed();
            m_entries.append({ section + IniSyntax::unescapedKey(name), section, line });
            if (!m_sections.isEmpty())
                m_sections.last().insertAt = line.end;
        }
    }
    // QSettings reads the sections in the order of their names, each (with its repetitions) in file
    // order, and a later line of a key replaces an earlier one.
    QList<qsizetype> order(m_entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [this](qsizetype a, qsizetype b) { return m_entries.at(a).section < m_entries.at(b).section; });
    for (const qsizetype index : order)
        m_values.insert(m_entries.at(index).key, index);
}

QStringList SettingsIniFile::children(const QString& group, bool groups) const
{
    const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
    QStringList names;
    for (auto it = m_values.lowerBound(prefix); it != m_values.cend() && it.key().startsWith(prefix); ++it) {
        const QStringView rest = QStringView(it.key()).sliced(prefix.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (groups && slash >= 0)
            names.append(rest.first(slash).toString());
        else if (!groups && slash < 0)
            names.append(rest.toString());
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

QByteArrayView SettingsIniFile::valueBytes(const Line& line) const
{
    return QByteArrayView(m_content).sliced(line.equals + 1, line.end - line.equals - 1);
}

QMap<QString, QByteArray> SettingsIniFile::rawValues() const
{
    QMap<QString, QByteArray> values;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        values.insert(it.key(), valueBytes(m_entries.at(*it).line).toByteArray());
    return values;
}

QByteArray SettingsIniFile::lineBreak() const
{
    const qsizetype newline = m_content.indexOf('\n');
    return newline > 0 && m_content.at(newline - 1) == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

qsizetype SettingsIniFile::nextLineStart(qsizetype position) const
{
    while (position < m_content.size() && !isBreak(m_content.at(position)))
        ++position;
    if (position < m_content.size())
        position += m_content.sliced(position).startsWith("\r\n") ? 2 : 1;
    return position;
}

QByteArray SettingsIniFile::withValueReplaced(const Line& line, const QByteArray& value) const
{
    // The key as the file spells it and the blanks around the value stay.
    qsizetype start = line.equals + 1;
    while (start < line.end && isBlank(m_content.at(start)))
        ++start;
    qsizetype end = line.end;
    while (end > start && isBlank(m_content.at(end - 1)))
        --end;
    QByteArray changed = m_content;
    changed.replace(start, end - start, value);
    return changed;
}

QByteArray SettingsIniFile::withValueAdded(const QString& key, const QByteArray& value) const
{
    const QByteArray eol = lineBreak();
    const bool endsWithBreak = !m_content.isEmpty() && isBreak(m_content.back());

    // The deepest section the key lies in, its last header; QSettings reads the key there as well.
    const Section* target = nullptr;
    for (const Section& section : m_sections) {
        if (!section.prefix.isEmpty() && key.size() > section.prefix.size() && key.startsWith(section.prefix)
            && (!target || section.prefix.size() >= target->prefix.size()))
            target = &section;
    }
    QByteArray changed = m_content;
    if (target) {
        const qsizetype at = nextLineStart(target->insertAt);
        const QByteArray entry
            = IniSyntax::escapedKey(QStringView(key).sliced(target->prefix.size())) + '=' + value + eol;
        changed.insert(at, at == changed.size() && !endsWithBreak ? eol + entry : entry);
        return changed;
    }

    // Otherwise a new section at the end, named after the key's first part, as QSettings writes it.
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return changed;
    if (!changed.isEmpty() && !endsWithBreak)
        changed += eol;
    if (!changed.isEmpty() && !endsWithBlankLine(changed))
        changed += eol;
    changed += IniSyntax::sectionHeader(QStringView(key).first(slash)) + eol
        + IniSyntax::escapedKey(QStringView(key).sliced(slash + 1)) + '=' + value + eol;
    return changed;
}

bool SettingsIniFile::accept(const QByteArray& changed, const QString& key, const std::optional<QString>& expected)
{
    // The change must read back as meant, and every other value exactly as before.
    const SettingsIniFile result(changed);
    const bool keyRight = expected ? result.text(key) == expected : !result.m_values.contains(key);
    QMap<QString, QByteArray> before = rawValues();
    QMap<QString, QByteArray> after = result.rawValues();
    before.remove(key);
    after.remove(key);
    if (!keyRight || before != after)
        return false;
    *this = result;
    return true;
}
