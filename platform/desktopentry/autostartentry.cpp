/*
 * Keeps the autostart entry on disk through DesktopEntryFile, reading or writing the file afresh
 * on every call. isOn reads the file and checks its Exec and Hidden keys. setOn(true) writes a
 * whole new entry built by freshEntry. setOn(false) rewrites the existing file with Hidden=true
 * and keeps its other lines. execArgument builds the Exec value: it quotes the program path for
 * the Exec line, then escapes the result again as a string value.
 */
#include "desktopentry/autostartentry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QLatin1String mainGroup("Desktop Entry");
const QLatin1String hiddenKey("Hidden");
const QLatin1String execKey("Exec");

// A line break or another control character would end the key early and start a line of its own.
bool isUsablePath(const QString& path)
{
    // A relative path is refused as well, and setOn(true) then answers false without touching the
    // file.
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
    const std::optional<DesktopEntryFile> file = DesktopEntryFile::read(filePath());
    if (!file)
        return false;
    // Only the exact text "true" counts as hidden, so a missing Hidden key or any other value
    // leaves the entry on.
    const bool hidden = file->value(mainGroup, hiddenKey) == QLatin1String("true");
    // A missing Exec key reads as empty, so an entry without one counts as off even when it is not
    // hidden.
    return !file->value(mainGroup, execKey).value_or(QString()).isEmpty() && !hidden;
}

bool AutostartEntry::setOn(bool on)
{
    if (on)
        return isUsablePath(m_programPath) && freshEntry().write(filePath());
    std::optional<DesktopEntryFile> file = DesktopEntryFile::read(filePath());
    if (!file || file->isEmpty())
        return true; // nothing starts the agent
    // Mark the main group hidden, keeping everything else the user may have put there.
    file->setValue(mainGroup, hiddenKey, QStringLiteral("true"));
    return file->write(filePath());
}

// Also true when there was no file to begin with.
bool AutostartEntry::remove() { return !QFile::exists(filePath()) || QFile::remove(filePath()); }

QString AutostartEntry::execArgument(const QString& programPath)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = programPath;
    // Percents are doubled first because a lone '%' would read as a field code, so /opt/a%b
    // becomes /opt/a%%b.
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
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // The key's value is itself a string value, whose own escape character is the backslash.
    return argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// The group is new, so each setValue appends its key after the previous one and the keys are
// written in this order.
DesktopEntryFile AutostartEntry::freshEntry() const
{
    DesktopEntryFile entry;
    entry.setValue(mainGroup, QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(mainGroup, QStringLiteral("Name"), QStringLiteral("Vistrel"));
    entry.setValue(mainGroup, QStringLiteral("Comment"),
        QStringLiteral("Keeps you signed in to Vistrel and uploads in the background"));
    entry.setValue(mainGroup, execKey, execArgument(m_programPath));
    entry.setValue(mainGroup, QStringLiteral("Terminal"), QStringLiteral("false"));
    entry.setValue(mainGroup, hiddenKey, QStringLiteral("false"));
    return entry;
}
