/*
 * Finds references in a style sheet with two regular-expression passes, one for url(...) and one
 * for quoted @import, and merges them in text order. rewrite replaces the references from last to
 * first, so each stored offset still points at the same text when its turn comes.
 */
#include "cssreferences.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Only one alternative of a pattern takes part in a match. This returns the first group that did,
// or an empty text when none did.
QString firstCaptured(const QRegularExpressionMatch& match)
{
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) {
        if (match.capturedStart(i) >= 0)
            return match.captured(i);
    }
    return {};
}

} // namespace

QList<CssReferences::Reference> CssReferences::find(const QString& css)
{
    // Three alternatives: double-quoted, single-quoted, or bare up to whitespace, a quote or ")".
    // The whole match runs from "url(" to the closing ")".
    static const QRegularExpression url(QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)'"\s]*))\s*\))re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression import(
        QStringLiteral(R"re(@import\s+(?:"([^"]*)"|'([^']*)'))re"), QRegularExpression::CaseInsensitiveOption);
    // "$" anchors the pattern at the end of the text it is given, so it tells whether that text
    // ends in "@import url(".
    static const QRegularExpression importUrl(
        QStringLiteral(R"re(@import\s+url\($)re"), QRegularExpression::CaseInsensitiveOption);

    QList<Reference> found;
    auto collect = [&](const QRegularExpression& pattern, bool isImport) {
        for (auto it = pattern.globalMatch(css); it.hasNext();) {
            const auto match = it.next();
            const QString address = firstCaptured(match).trimmed();
            // Empty addresses, such as url() or url(""), and data: addresses are left out.
            if (address.isEmpty() || address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                continue;
            bool importing = isImport;
            if (!isImport) {
                // Looks back at most 40 characters and takes the match's first 4, which is "url(".
                // For a match at offset 100 the text checked is 60 to 103.
                const qsizetype lineStart = std::max<qsizetype>(0, match.capturedStart() - 40);
                const QString before = css.mid(lineStart, match.capturedStart() - lineStart + 4);
                importing = importUrl.match(before).hasMatch();
            }
            found.append({ match.capturedStart(), match.capturedLength(), address, importing });
        }
    };
    collect(url, false);
    collect(import, true);
    // The url matches are collected before the @import ones; sorting restores text order. A url
    // and an @import match cannot share a start, because one begins with "u" and the other with
    // "@".
    std::sort(found.begin(), found.end(), [](const Reference& a, const Reference& b) { return a.start < b.start; });
    return found;
}

QString CssReferences::rewrite(
    const QString& css, const std::function<std::optional<QString>(const Reference&)>& replacement)
{
    QString result = css;
    const QList<Reference> references = find(css);
    // Going from the end, a replacement of any length leaves the start offsets of earlier
    // references valid in result.
    for (auto it = references.crbegin(); it != references.crend(); ++it) {
        const std::optional<QString> address = replacement(*it);
        if (!address)
            continue;
        // An @import found by the url pattern starts at "url(" and keeps the url() form. Only a
        // quoted @import starts at "@" and is written back as @import "...".
        const bool bareImport
            = it->import && !css.mid(it->start, 4).startsWith(QLatin1String("url("), Qt::CaseInsensitive);
        // The new address is always written in double quotes, whatever quoting the original used.
        const QString quoted = QLatin1Char('"') + *address + QLatin1Char('"');
        result.replace(it->start, it->length,
            bareImport ? QStringLiteral("@import ") + quoted : QStringLiteral("url(") + quoted + QLatin1Char(')'));
    }
    return result;
}
