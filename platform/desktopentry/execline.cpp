/*
 * Splits an Exec value into words in one pass, tracking a quote state. Inside single quotes, every
 * character is literal up to the closing quote. Elsewhere a backslash takes the next character,
 * but inside double quotes it is kept unless it precedes '"', '`', '$' or '\'. Blanks end a word
 * only outside quotes.
 */
#include "desktopentry/execline.h"

#include <utility>

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'); }

bool isEscapedInDoubleQuotes(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

} // namespace

std::optional<QStringList> ExecLine::split(const QString& exec)
{
    enum class Quote { None, Double, Single };
    QStringList words;
    QString word;
    // Tracked apart from the word's text, so an empty quoted word such as "" still counts as a
    // word.
    bool inWord = false;
    Quote quote = Quote::None;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quote == Quote::Single) {
            if (c == QLatin1Char('\''))
                quote = Quote::None;
            else
                word += c;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (++i == exec.size())
                return std::nullopt;
            const QChar next = exec.at(i);
            // Inside double quotes, \$ gives $, while \x keeps both characters.
            if (quote == Quote::Double && !isEscapedInDoubleQuotes(next))
                word += c;
            word += next;
            inWord = true;
            continue;
        }
        if (quote == Quote::Double) {
            if (c == QLatin1Char('"'))
                quote = Quote::None;
            else
                word += c;
            continue;
        }
        if (isBlank(c)) {
            if (inWord)
                words.append(std::exchange(word, QString()));
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('"'))
            quote = Quote::Double;
        else if (c == QLatin1Char('\''))
            quote = Quote::Single;
        else
            word += c;
    }
    // An unclosed quote, or a line holding only blanks, makes the whole line unusable.
    if (quote != Quote::None)
        return std::nullopt;
    if (inWord)
        words.append(word);
    if (words.isEmpty())
        return std::nullopt;
    return words;
}
