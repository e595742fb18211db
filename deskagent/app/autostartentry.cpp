/*
 * Keeps a desktop entry in the autostart folder that starts the program at login, following the
 * freedesktop desktop entry rules. isOn reads the entry's main group, setOn writes a whole new
 * entry to turn it on and adds or rewrites a Hidden=true line to turn it off, so other lines the
 * user added survive. All reads and writes go through readLines and writeLines, and execArgument
 * escapes the program path for the Exec key.
 */
#include "autostartentry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QLatin1String mainGroup("[Desktop Entry]");
const QLatin1String hiddenKey("Hidden");
const QLatin1String execKey("Exec");

// "Key=value" of a line, or an empty key.
QString keyOf(const QString& line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

// With no '=' the index is -1 and the whole trimmed line comes back; callers use it only after
// keyOf found a key, so an '=' is there.
QString valueOf(const QString& line) { return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed(); }

bool isGroupLine(const QString& line) { return line.trimmed().startsWith(QLatin1Char('[')); }

// A line break or another control character would end the key early and start a line of its own.
bool isUsablePath(const QString& path)
{
    // A relative path is refused too.
    return QDir::isAbsolutePath(path) && std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c < u' '; });
}

} // namespace

AutostartEntry::AutostartEntry(const QString& programPath, const QString& autostartFolder)
    : m_programPath(programPath)
    , m_folder(autostartFolder)
{
}

QString AutostartEntry::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString AutostartEntry::filePath() const { return m_folder + QStringLiteral("/vistrel.desktop"); }

bool AutostartEntry::isOn() const
{
    bool inMain = false;
    bool hidden = false;
    bool starts = false;
    // Only keys inside the main group count, and a later Hidden or Exec line overrides an earlier
    // one; a missing file gives no lines and so reads as off.
    for (const QString& line : readLines()) {
        if (isGroupLine(line)) {
            inMain = line.trimmed() == mainGroup;
            continue;
        }
        if (!inMain)
            continue;
        if (keyOf(line) == hiddenKey)
            hidden = valueOf(line) == QLatin1String("true");
        else if (keyOf(line) == execKey)
            starts = !valueOf(line).isEmpty();
    }
    return starts && !hidden;
}

bool AutostartEntry::setOn(bool on)
{
    if (on)
        return isUsablePath(m_programPath) && writeLines(freshEntry());
    QStringList lines = readLines();
    if (lines.isEmpty())
        return true; // nothing starts the agent
    // Mark the main group hidden, keeping everything else the user may have put there.
    const qsizetype groupStart = lines.indexOf(mainGroup);
    if (groupStart < 0)
        return writeLines(lines << mainGroup << QStringLiteral("Hidden=true"));
    // insertAt follows the last non-blank line of the group. Example: group at 0, keys at 1 and 2,
    // a blank at 3, the next group at 4 gives insertAt 3, before the blank.
    qsizetype insertAt = groupStart + 1;
    for (qsizetype i = groupStart + 1; i < lines.size() && !isGroupLine(lines.at(i)); ++i) {
        if (keyOf(lines.at(i)) == hiddenKey) {
            lines[i] = QStringLiteral("Hidden=true");
            return writeLines(lines);
        }
        if (!lines.at(i).trimmed().isEmpty())
            insertAt = i + 1;
    }
    lines.insert(insertAt, QStringLiteral("Hidden=true"));
    return writeLines(lines);
}

// A file that does not exist counts as removed.
bool AutostartEntry::remove() { return !QFile::exists(filePath()) || QFile::remove(filePath()); }

QString AutostartEntry::execArgument(const QString& programPath)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = programPath;
    // A single '%' would start a field code, so it is doubled.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    const bool needsQuotes
        = std::any_of(argument.cbegin(), argument.cend(), [](QChar c) { return reserved.contains(c); });
    if (needsQuotes) {
        QString quoted;
        for (const QChar c : std::as_const(argument)) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        // Example: a\b needs quotes, since '\' is reserved, and becomes "a\\b"; the final replace
        // below turns that into "a\\\\b".
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // The key's value is itself a string value, whose own escape character is the backslash.
    return argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

QStringList AutostartEntry::readLines() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Drops the empty piece left after the final newline, so an empty file yields an empty list.
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool AutostartEntry::writeLines(const QStringList& lines) const
{
    if (!QDir().mkpath(m_folder))
        return false;
    // QSaveFile writes to a temporary file and commit swaps it in, so a failed write leaves the
    // old entry unchanged.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

QStringList AutostartEntry::freshEntry() const
{
    return {
        mainGroup,
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Vistrel"),
        QStringLiteral("Comment=Keeps you signed in to Vistrel and uploads in the background"),
        QStringLiteral("Exec=") + execArgument(m_programPath),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Hidden=false"),
    };
}
