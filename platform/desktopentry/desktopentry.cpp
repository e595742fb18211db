/*
 * Finds an application's desktop entry and turns its Exec line into a command. read keeps only
 * Exec, Name and Icon. expand splits the line with ExecLine::split, then expandWord fills each
 * word's field codes and sets addressUsed when a file or URL code takes the address. If no such
 * code took it, the address is appended at the end. A line that fails to split, holds an unknown
 * code or a trailing '%', or expands to no words gives nothing, which command turns into an empty
 * list.
 */
#include "desktopentry/desktopentry.h"

#include "desktopentry/desktopentryfile.h"
#include "desktopentry/execline.h"

#include <QStandardPaths>
#include <QUrl>

namespace {

const QLatin1String mainGroup("Desktop Entry");

bool isFileName(const QString& id)
{
    // Refuses ids such as "../x.desktop" or "a/b.desktop", which could leave the applications
    // folders, and names starting with a dot such as ".desktop".
    return id.endsWith(QLatin1String(".desktop")) && !id.startsWith(QLatin1Char('.')) && !id.contains(QLatin1Char('/'));
}

// Applications taking files get the local path of a file address.
QString asFile(const QString& address)
{
    const QUrl url(address);
    // Addresses that are not local file URLs, such as https ones or plain paths with no scheme,
    // pass through unchanged.
    return url.isLocalFile() ? url.toLocalFile() : address;
}

bool isFileCode(QChar code) { return QStringLiteral("fFuU").contains(code); }
bool isDeprecatedCode(QChar code) { return QStringLiteral("dDnNvm").contains(code); }

} // namespace

std::optional<DesktopEntry> DesktopEntry::find(const QString& desktopId)
{
    if (!isFileName(desktopId))
        return std::nullopt;
    const QString path
        = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("applications/") + desktopId);
    if (path.isEmpty())
        return std::nullopt;
    return read(path);
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& filePath)
{
    const std::optional<DesktopEntryFile> file = DesktopEntryFile::read(filePath);
    if (!file)
        return std::nullopt;
    DesktopEntry entry;
    entry.m_filePath = filePath;
    // A missing key reads as an empty string, and an empty Exec later fails to split, so both
    // command overloads answer empty.
    entry.m_exec = file->value(mainGroup, QStringLiteral("Exec")).value_or(QString());
    entry.m_name = file->value(mainGroup, QStringLiteral("Name")).value_or(QString());
    entry.m_icon = file->value(mainGroup, QStringLiteral("Icon")).value_or(QString());
    return entry;
}

QStringList DesktopEntry::command(const QString& address) const
{
    // An address taken for an option could change what the browser does.
    if (address.isEmpty() || address.startsWith(QLatin1Char('-')))
        return {};
    return expand(address).value_or(QStringList());
}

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
    // A %i standing alone becomes two arguments, --icon and the icon name, or none when there is
    // no icon. A deprecated code standing alone vanishes as a whole word.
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
        // A '%' at the end of a word makes the whole line unusable.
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
