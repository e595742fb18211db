/*
 * Converts between the text of an address box and address lists. members splits on line ends,
 * commas and semicolons, and rejects the whole text when any piece lacks an '@'. mergeChosen and
 * sortedLines rebuild the box through UniqueTextList, one entry per line, joined with CRLF.
 * webName keeps only ASCII letters, digits, '-' and '_', and turns spaces into '-'.
 */
#include "addresstext.h"

#include "core/uniquetextlist.h"

#include <QRegularExpression>

namespace {

const QString lineBreak = QStringLiteral("\r\n");

// Spaces, carriage returns, line feeds and tabs at both ends.
QString trimBlanks(const QString& text)
{
    // Only these four characters count as blanks, unlike QString::trimmed, which also strips
    // others such as form feeds and non-breaking spaces.
    static const QRegularExpression blanks(QStringLiteral("^[ \\r\\n\\t]+|[ \\r\\n\\t]+$"));
    return QString(text).remove(blanks);
}

UniqueTextList linesOf(const QString& boxText)
{
    UniqueTextList list(true);
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]"));
    // Splitting on each CR or LF alone, with empty parts skipped, handles CRLF, LF and CR endings:
    // 'a\r\nb' gives 'a' and 'b'.
    for (const QString& line : boxText.split(breaks, Qt::SkipEmptyParts))
        list.add(line);
    return list;
}

}

std::optional<MemberList> AddressText::members(const QString& text)
{
    QString separated = text;
    // The box of a Qt window ends its lines with a bare line feed, so every line end separates.
    separated.replace(lineBreak, QStringLiteral(";"))
        .replace(QLatin1Char('\n'), QLatin1Char(';'))
        .replace(QLatin1Char('\r'), QLatin1Char(';'))
        .replace(QLatin1Char(','), QLatin1Char(';'));
    MemberList list;
    // Empty pieces from doubled separators are skipped: 'a@x;;b@y' gives two members, and empty
    // text gives an empty list.
    for (const QString& part : separated.split(QLatin1Char(';'))) {
        const QString address = trimBlanks(part);
        if (address.isEmpty())
            continue;
        // One piece without '@' rejects the whole text: 'a@x, bob' gives nullopt.
        if (!address.contains(QLatin1Char('@')))
            return std::nullopt;
        MemberRecord member;
        member.email = address;
        list.items.append(member);
    }
    return list;
}

QString AddressText::mergeChosen(const QString& boxText, const QStringList& chosen)
{
    UniqueTextList list = linesOf(boxText);
    static const QString smtp = QStringLiteral("SMTP:");
    for (const QString& entry : chosen) {
        if (entry.isEmpty() || !entry.contains(QLatin1Char('@')))
            continue;
        QString address = entry;
        const qsizetype prefix = address.indexOf(smtp);
        if (prefix >= 0)
            address = address.mid(prefix + smtp.size());
        list.add(trimBlanks(address).toLower());
    }
    return list.joined(lineBreak);
}

QString AddressText::sortedLines(const QString& boxText) { return linesOf(boxText).joined(lineBreak); }

// 'My Folder!' becomes 'My-Folder'. Letters outside ASCII are dropped, so a name made only of them
// gives an empty text.
QString AddressText::webName(const QString& folderName)
{
    QString name;
    for (const QChar c : folderName) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_')
            name.append(c);
        else if (u == u' ')
            name.append(QLatin1Char('-'));
    }
    return name;
}
