/*
 * Turns a typed name into comma-separated tag suggestions, merges new tags into the user's tag
 * text without repeating any, and splits a popular tags text into sorted tags. suggestTags filters
 * words through isTagWord, which checks length, punctuation and digits, and a fixed stop-word
 * list; mergeTags and tagsOf work on their text alone.
 */
#include "core/tagsuggestion.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// Common English words that say nothing about an item, compared ignoring case.
const QStringList& stopWords()
{
    // Built once on first use and only read afterwards.
    static const QStringList words = {
        QStringLiteral("that"),
        QStringLiteral("with"),
        QStringLiteral("they"),
        QStringLiteral("have"),
        QStringLiteral("this"),
        QStringLiteral("from"),
        QStringLiteral("what"),
        QStringLiteral("some"),
        QStringLiteral("other"),
        QStringLiteral("were"),
        QStringLiteral("there"),
        QStringLiteral("when"),
        QStringLiteral("your"),
        QStringLiteral("each"),
        QStringLiteral("which"),
        QStringLiteral("their"),
        QStringLiteral("will"),
        QStringLiteral("about"),
        QStringLiteral("than"),
        QStringLiteral("then"),
        QStringLiteral("them"),
        QStringLiteral("would"),
        QStringLiteral("like"),
        QStringLiteral("these"),
        QStringLiteral("make"),
        QStringLiteral("thing"),
        QStringLiteral("more"),
        QStringLiteral("could"),
        QStringLiteral("should"),
    };
    return words;
}

// Digits and punctuation that mark a word as something other than a tag.
const QString rejectedCharacters = QStringLiteral("0123456789';,?.{}/\\|=()~!@#$%^&*<>[]\"`");

constexpr int shortestTag = 4;

}

QString TagSuggestion::suggestTags(const QString& name)
{
    // Only the space character separates words, so two spaces in a row give an empty word, which
    // the length check rejects. Example: "Blue Whale 2020 photos" gives "blue, whale, photos, ",
    // and the digits rule out "2020".
    const QString text = name.trimmed().toLower();
    QString result;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype space = text.indexOf(QLatin1Char(' '), start);
        const qsizetype end = space < 0 ? text.size() : space;
        const QString word = text.mid(start, end - start);
        if (isTagWord(word))
            result += word + QStringLiteral(", ");
        // Steps past the space; after the last word this goes beyond the end and stops the loop.
        start = end + 1;
    }
    return result;
}

bool TagSuggestion::isTagWord(const QString& word)
{
    const QString trimmed = word.trimmed();
    if (trimmed.size() < shortestTag)
        return false;
    for (const QChar c : trimmed) {
        if (rejectedCharacters.contains(c))
            return false;
    }
    return !stopWords().contains(trimmed, Qt::CaseInsensitive);
}

QString TagSuggestion::mergeTags(const QString& current, const QString& added)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QSet<QString> present;
    // Case folding makes "Cats" and "cats" the same tag.
    for (const QString& tag : current.split(separators, Qt::SkipEmptyParts))
        present.insert(tag.toCaseFolded());
    QStringList fresh;
    for (const QString& tag : added.split(separators, Qt::SkipEmptyParts)) {
        const QString key = tag.toCaseFolded();
        if (present.contains(key))
            continue;
        // Recorded as well, so a tag repeated inside added is taken only once.
        present.insert(key);
        fresh.append(tag);
    }
    if (fresh.isEmpty())
        return current;
    QString merged = current;
    // Trailing white space is dropped so the separator follows the last tag directly, and a text
    // already ending in a comma needs only a space. Example: "cats, Dogs" with "dogs birds," gives
    // "cats, Dogs, birds, ".
    while (!merged.isEmpty() && merged.back().isSpace())
        merged.chop(1);
    if (!merged.isEmpty())
        merged += merged.endsWith(QLatin1Char(',')) ? QStringLiteral(" ") : QStringLiteral(", ");
    merged += fresh.join(QStringLiteral(", "));
    if (added.trimmed().endsWith(QLatin1Char(',')))
        merged += QStringLiteral(", ");
    return merged;
}

QStringList TagSuggestion::tagsOf(const QString& popularTags)
{
    QStringList tags;
    for (const QString& part : popularTags.split(QLatin1Char(','), Qt::SkipEmptyParts))
        tags.append(part.trimmed());
    // Stable, so tags that differ only in case keep their input order.
    std::stable_sort(tags.begin(), tags.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return tags;
}
