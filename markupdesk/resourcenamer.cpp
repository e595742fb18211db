/*
 * Gives each resource address a file name in one folder. safeName cleans a proposed name on its
 * own. claim remembers, in lower case, the names this object has given and checks the folder on
 * disk. It reuses an existing file or picks a numbered name, depending on whether the morsel is
 * new.
 */
#include "resourcenamer.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cctype>

namespace {

// Each of these seventeen characters becomes "-" in safeName, as do control characters and DEL.
const QString unsafeCharacters = QStringLiteral("&:|*?!\\/<>%@^#$~\"");
constexpr qsizetype maximumLength = 120;
constexpr qsizetype maximumSuffixLength = 10;
// The highest number claim tries before giving up.
constexpr int maximumCounter = 9999;

// Percent-decodes the valid "%XX" escapes only; a stray "%" stays (and is made "-" later).
QString percentDecoded(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The bounds test makes sure both hex digits exist. For example, "a%20b" becomes "a b",
        // while "100%" keeps its "%". Decoding works on the UTF-8 bytes, so an escaped multi-byte
        // sequence comes back as one character.
        if (bytes[i] == '%' && i + 2 < bytes.size() && isxdigit(uchar(bytes[i + 1])) && isxdigit(uchar(bytes[i + 2]))) {
            decoded.append(char(QByteArray::fromHex(bytes.mid(i + 1, 2)).at(0)));
            i += 2;
        } else {
            decoded.append(bytes[i]);
        }
    }
    return QString::fromUtf8(decoded);
}

bool isDeviceName(const QString& name)
{
    // Matches in any case, with or without an extension, for example "NUL" or "com1.txt".
    static const QRegularExpression device(
        QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"), QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

QString shortened(const QString& name)
{
    if (name.size() <= maximumLength)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // An extension of at most ten characters, dot included, is kept; a dot in the first position
    // does not count. For example, a 130-character name ending ".jpeg" becomes its first 115
    // characters plus ".jpeg", which is 120.
    const QString suffix = dot > 0 && name.size() - dot <= maximumSuffixLength ? name.mid(dot) : QString();
    return name.left(maximumLength - suffix.size()) + suffix;
}

} // namespace

ResourceNamer::ResourceNamer(const QString& folder, bool newMorsel)
    : m_folder(folder)
    , m_newMorsel(newMorsel)
{
}

QString ResourceNamer::proposedName(const QUrl& address)
{
    const QString name = address.fileName(QUrl::FullyDecoded);
    return name.isEmpty() ? QStringLiteral("file") : name;
}

QString ResourceNamer::safeName(const QString& proposed)
{
    QString name = percentDecoded(proposed);
    for (QChar& c : name) {
        // This runs after decoding, so "%2F" first becomes "/" and then "-".
        if (unsafeCharacters.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('-');
    }
    name = name.trimmed();
    // Every leading dot becomes "-": ".htaccess" becomes "-htaccess" and ".." becomes "--".
    // Trailing dots are then dropped.
    for (qsizetype i = 0; i < name.size() && name.at(i) == QLatin1Char('.'); ++i)
        name[i] = QLatin1Char('-');
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("file");
    // For example, "con.txt" becomes "-con.txt".
    if (isDeviceName(name))
        name.prepend(QLatin1Char('-'));
    return shortened(name);
}

bool ResourceNamer::isTaken(const QString& name) const
{
    // Names given by this object are compared case-insensitively; the disk check uses the name as
    // it is.
    return m_taken.contains(name.toLower()) || QFileInfo::exists(m_folder.filePath(name));
}

std::optional<ResourceNamer::Claim> ResourceNamer::claim(
    const QUrl& address, const QString& proposed, const QString& suffix)
{
    // An address claimed before gets its earlier name again, with copy false.
    if (const auto found = m_claimed.constFind(address); found != m_claimed.constEnd())
        return Claim { *found, false };
    QString name = safeName(proposed);
    if (!suffix.isEmpty() && !name.endsWith(suffix, Qt::CaseInsensitive))
        name = shortened(name + suffix);

    auto take = [this, &address](const QString& chosen, bool copy) {
        m_claimed.insert(address, chosen);
        m_taken.insert(chosen.toLower());
        return Claim { chosen, copy };
    };
    if (!isTaken(name))
        return take(name, true);
    // The name belongs only to a file already on disk, not to this object. An older morsel uses
    // that file as it is.
    const bool onDiskOnly = !m_taken.contains(name.toLower());
    if (onDiskOnly && !m_newMorsel)
        return take(name, false);
    // A local copy already inside this morsel's folder is the file itself.
    if (onDiskOnly && address.isLocalFile()
        && QFileInfo(address.toLocalFile()).absoluteFilePath() == QFileInfo(m_folder.filePath(name)).absoluteFilePath())
        return take(name, false);
    // The number is put in front, as in "1-photo.jpg". Shortening may cut the end of a long name.
    // After 9999 tries no name is returned.
    for (int n = 1; n <= maximumCounter; ++n) {
        const QString numbered = shortened(QStringLiteral("%1-%2").arg(n).arg(name));
        if (!isTaken(numbered))
            return take(numbered, true);
    }
    return std::nullopt;
}
