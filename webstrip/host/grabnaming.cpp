/*
 * Turns selection text, page titles and picture addresses into names for the agent and file names
 * for cached pictures. Text names go through shortened() to limit their length and then cleaned()
 * to drop unsafe characters. Picture names come from the address's last path segment, get a suffix
 * matched to the real type, and are capped in UTF-8 bytes by fitted().
 */
#include "grabnaming.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString unsafeCharacters = QStringLiteral("&:|*?!\\/<>%@^#$~\"");
const QString fallbackPictureName = QStringLiteral("picture");
// The longest file name the usual Linux file systems keep, in bytes.
constexpr int maxFileNameBytes = 255;
// Where a long text is cut at the latest when it has a space before it.
constexpr int lastCutPosition = GrabNaming::maxNameLength - 1;

// Only these four ASCII blanks count, so other Unicode spaces stay in a trimmed text.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
}

QString trimmedOfBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Cuts `name` so that it takes at most `bytes` bytes in UTF-8, keeping `suffix` (".jpg") whole.
QString fitted(QString stem, const QString& suffix, int bytes)
{
    const qsizetype room = bytes - suffix.toUtf8().size();
    // Chops one UTF-16 unit at a time, and a second one when the cut leaves a lone high surrogate,
    // so a character outside the BMP is never split. When the suffix is longer than the room, the
    // loop ends at an empty stem.
    while (!stem.isEmpty() && stem.toUtf8().size() > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + suffix;
}

} // namespace

bool GrabNaming::isUnsafe(QChar c) { return unsafeCharacters.contains(c); }

QString GrabNaming::shortened(const QString& text)
{
    // A text of 34 characters stays whole and untrimmed. From 35 characters on, with
    // lastCutPosition 34, the cut lands on the last space among the first 34 characters after
    // trimming, or at 35 when there is no space or it is at position 0.
    if (text.size() < maxNameLength)
        return text;
    QString name = trimmedOfBlanks(text);
    const qsizetype space = name.left(lastCutPosition).lastIndexOf(QLatin1Char(' '));
    name.truncate(space > 0 ? space : maxNameLength);
    return trimmedOfBlanks(name);
}

QString GrabNaming::cleaned(const QString& name)
{
    QString built;
    built.reserve(name.size());
    for (QChar c : name) {
        if (isUnsafe(c) || c == QLatin1Char('.'))
            c = QLatin1Char(' ');
        // Runs of replaced characters and spaces collapse to one space, because each space is
        // skipped while built already ends with one.
        if (c == QLatin1Char(' ') && built.endsWith(QLatin1Char(' ')))
            continue;
        // The agent's bus carries no NUL and its lists show no control characters.
        if (c.category() == QChar::Other_Control && !isBlank(c))
            continue;
        built.append(c);
    }
    built = trimmedOfBlanks(built);
    if (!built.isEmpty() && built.front().isLower())
        built.front() = built.front().toUpper();
    return built;
}

QString GrabNaming::selectionName(const QString& selectionText, const QString& title)
{
    const QString fromText = shortened(selectionText);
    return cleaned(fromText.isEmpty() ? shortened(title) : fromText);
}

QString GrabNaming::pageName(const QString& title) { return cleaned(shortened(title)); }

QString GrabNaming::decodedAddress(const QString& address)
{
    const qsizetype rest = address.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    const QString head = rest < 0 ? address : address.left(rest);
    return QUrl::fromPercentEncoding(head.toUtf8()) + (rest < 0 ? QString() : address.mid(rest));
}

QString GrabNaming::pictureName(const QString& address, const QStringList& realSuffixes)
{
    // The last segment of the path as the browser's picture object names it, then decoded.
    const qsizetype rest = address.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    const QString path = rest < 0 ? address : address.left(rest);
    QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    // A %3F decoded from the segment also ends the name here.
    name.truncate(name.indexOf(QLatin1Char('?')) < 0 ? name.size() : name.indexOf(QLatin1Char('?')));
    for (QChar& c : name) {
        if (isUnsafe(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = fallbackPictureName;

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot < 0 ? name : name.left(dot);
    QString suffix = dot < 0 ? QString() : name.mid(dot);
    // For example, "photo.png" with real suffixes jpg and jpeg becomes "photo.jpg", and a name
    // without a dot gets ".jpg" appended.
    if (!realSuffixes.isEmpty() && !realSuffixes.contains(suffix.mid(1), Qt::CaseInsensitive))
        suffix = QLatin1Char('.') + realSuffixes.constFirst();
    if (stem.isEmpty() || stem == QLatin1String("."))
        stem = fallbackPictureName;
    return fitted(stem, suffix, maxFileNameBytes);
}

QString GrabNaming::baseName(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}
