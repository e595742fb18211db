/*
 * Reads the [Desktop Entry] group of a desktop entry file and turns its Exec line into an argument
 * list for opening an address. find() turns a desktop id into a path under applications/ in the
 * generic data directories. read() keeps the first non-empty Exec, Name and Icon. command() splits
 * Exec with ExecLine::split and hands each word to expandWord(), which fills in the field codes. A
 * failure at any step yields an empty command rather than a partial one.
 */
#include "desktopentry.h"

#include "execline.h"

#include <QFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QLatin1String mainGroup("[Desktop Entry]");

// Undoes the escapes of a desktop entry's string values.
QString unescapedValue(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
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
        // An unknown escape keeps both characters, so backslash-semicolon stays as it is, while
        // backslash-s becomes a space.
        default:
            text += c;
            text += value.at(i);
        }
    }
    return text;
}

bool isFileName(const QString& id)
{
    // Ids with a slash or a leading dot are refused, so a lookup cannot leave applications/; for
    // example, ../x.desktop fails on the slash.
    return id.endsWith(QLatin1String(".desktop")) && !id.startsWith(QLatin1Char('.')) && !id.contains(QLatin1Char('/'));
}

// Applications taking files get the local path of a file address.
QString asFile(const QString& address)
{
    const QUrl url(address);
    return url.isLocalFile() ? url.toLocalFile() : address;
}

bool isFileCode(QChar code) { return QStringLiteral("fFuU").contains(code); }
bool isDeprecatedCode(QChar code) { return QStringLiteral("dDnNvm").contains(code); }

} // namespace

std::optional<DesktopEntry> DesktopEntry::find(const QString& desktopId)
{
    if (!isFileName(desktopId))
        return std::nullopt;
    // QStandardPaths::locate returns the first match in its search order, so a copy in the user's
    // own data directory hides a system one.
    const QString path
        = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("applications/") + desktopId);
    if (path.isEmpty())
        return std::nullopt;
    return read(path);
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    DesktopEntry entry;
    entry.m_filePath = filePath;
    bool inMainGroup = false;
    // Lines are split on newline only; trimming each line removes a trailing carriage return.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header closes the main group, and a later [Desktop Entry] header
            // reopens it.
            inMainGroup = line == mainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || line.startsWith(QLatin1Char('#')) || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapedValue(line.mid(equals + 1).trimmed());
        // Keys must match exactly, so localized keys such as Name[de] are ignored. The isEmpty
        // checks keep the first non-empty value, so Exec= followed by Exec=foo gives foo.
        if (key == QLatin1String("Exec") && entry.m_exec.isEmpty())
            entry.m_exec = value;
        else if (key == QLatin1String("Name") && entry.m_name.isEmpty())
            entry.m_name = value;
        else if (key == QLatin1String("Icon") && entry.m_icon.isEmpty())
            entry.m_icon = value;
    }
    return entry;
}

QStringList DesktopEntry::command(const QString& address) const
{
    // An address taken for an option could change what the browser does.
    if (address.isEmpty() || address.startsWith(QLatin1Char('-')))
        return {};
    // A command that cannot be expanded comes back empty, the same as a refused address.
    return expand(address).value_or(QStringList());
}

// Without an address the file codes expand to nothing and nothing is appended.
QStringList DesktopEntry::command() const { return expand(QString()).value_or(QStringList()); }

std::optional<QStringList> DesktopEntry::expand(const QString& address) const
{
    const std::optional<QStringList> words = ExecLine::split(m_exec);
    if (!words)
        return std::nullopt;
    QStringList command;
    bool addressUsed = false;
    for (const QString& word : *words) {
        const std::optional<QStringList> expanded = expandWord(word, address, addressUsed);
        if (!expanded)
            return std::nullopt;
        command += *expanded;
    }
    if (command.isEmpty())
        return std::nullopt;
    if (!addressUsed && !address.isEmpty())
        command.append(address);
    return command;
}

// A word that is a field code alone becomes as many arguments as the code stands for; codes inside
// a word are filled in place. Either way the address never splits and never joins another argument.
std::optional<QStringList> DesktopEntry::expandWord(
    const QString& word, const QString& address, bool& addressUsed) const
{
    // Only a two-character word such as %U or %i expands to a whole number of arguments; %U with
    // no address yields none.
    if (word.size() == 2 && word.at(0) == QLatin1Char('%')) {
        const QChar code = word.at(1);
        if (isFileCode(code)) {
            addressUsed = true;
            if (address.isEmpty())
                return QStringList();
            return QStringList { code.toLower() == QLatin1Char('f') ? asFile(address) : address };
        }
        if (code == QLatin1Char('i'))
            return m_icon.isEmpty() ? QStringList() : QStringList { QStringLiteral("--icon"), m_icon };
        if (isDeprecatedCode(code))
            return QStringList();
    }
    QString text;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word.at(i) != QLatin1Char('%')) {
            text += word.at(i);
            continue;
        }
        // A lone % at the end of a word makes the whole command invalid.
        if (++i == word.size())
            return std::nullopt;
        const QChar code = word.at(i);
        if (code == QLatin1Char('%')) {
            text += code;
        } else if (isFileCode(code)) {
            addressUsed = true;
            text += code.toLower() == QLatin1Char('f') ? asFile(address) : address;
        } else if (code == QLatin1Char('c')) {
            text += m_name;
        } else if (code == QLatin1Char('k')) {
            text += m_filePath;
        } else if (code != QLatin1Char('i') && !isDeprecatedCode(code)) {
            return std::nullopt;
        }
    }
    return QStringList { text };
}
