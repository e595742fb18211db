/*
 * Keeps a desktop-entry file as its list of lines. read splits the UTF-8 text on line breaks, and
 * write joins the lines again. value and setValue find a group by its exact trimmed header line,
 * then scan up to the next line that starts with '['. Keys are compared after trimming, and only
 * the first matching key in a group counts.
 */
#include "desktopentry/desktopentryfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString groupHeader(const QString& group) { return QLatin1Char('[') + group + QLatin1Char(']'); }

} // namespace

std::optional<DesktopEntryFile> DesktopEntryFile::read(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    DesktopEntryFile entry;
    entry.m_lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Trailing empty lines are dropped so that a read followed by a write does not add a blank
    // line each time; write adds back a single final line break.
    while (!entry.m_lines.isEmpty() && entry.m_lines.constLast().isEmpty())
        entry.m_lines.removeLast();
    return entry;
}

std::optional<QString> DesktopEntryFile::value(const QString& group, const QString& key) const
{
    const qsizetype start = groupLine(group);
    if (start < 0)
        return std::nullopt;
    for (qsizetype i = start + 1; i < m_lines.size() && !isGroupLine(m_lines.at(i)); ++i) {
        const QString line = m_lines.at(i).trimmed();
        // Comment lines are skipped, and the value is everything after the first '=' with
        // surrounding blanks trimmed, so "Exec = a\sb" gives "a b".
        if (!line.startsWith(QLatin1Char('#')) && keyOf(line) == key)
            return unescaped(line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed());
    }
    return std::nullopt;
}

void DesktopEntryFile::setValue(const QString& group, const QString& key, const QString& rawValue)
{
    const QString line = key + QLatin1Char('=') + rawValue;
    const qsizetype start = groupLine(group);
    if (start < 0) {
        m_lines << groupHeader(group) << line;
        return;
    }
    qsizetype insertAt = start + 1;
    for (qsizetype i = start + 1; i < m_lines.size() && !isGroupLine(m_lines.at(i)); ++i) {
        // A matching key is replaced in place. Otherwise the new line goes after the group's last
        // non-blank line, so blank lines before the next group stay below it.
        if (keyOf(m_lines.at(i)) == key) {
            m_lines[i] = line;
            return;
        }
        if (!m_lines.at(i).trimmed().isEmpty())
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, line);
}

bool DesktopEntryFile::write(const QString& filePath) const
{
    // QSaveFile writes to a temporary file and only commit replaces the target, so a failed write
    // leaves the old file as it was.
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        return false;
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = (m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return file.write(text) == text.size() && file.commit();
}

QString DesktopEntryFile::unescaped(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end is kept as it is, and an unknown escape such as \q keeps
        // both characters.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        switch (value.at(++i).unicode()) {
        case 's':
            text += QLatin1Char(' ');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case '\\':
            text += QLatin1Char('\\');
            break;
        default:
            text += c;
            text += value.at(i);
        }
    }
    return text;
}

qsizetype DesktopEntryFile::groupLine(const QString& group) const
{
    const QString header = groupHeader(group);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).trimmed() == header)
            return i;
    }
    return -1;
}

QString DesktopEntryFile::keyOf(const QString& line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

bool DesktopEntryFile::isGroupLine(const QString& line) { return line.trimmed().startsWith(QLatin1Char('[')); }
