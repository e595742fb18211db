/*
 * Converts colours between QColor, the upper-case "#RRGGBB" text, the 0x00BBGGRR number and the
 * colour texts the document answers with.
 */
#include "htmlcolor.h"

#include <QRegularExpression>

QString HtmlColor::htmlForm(const QColor& colour)
{
    // Two hex digits per channel with zero padding, upper-cased; for example (255, 215, 0) gives
    // "#FFD700".
    return QStringLiteral("#%1%2%3")
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

quint32 HtmlColor::toBgr(const QColor& colour)
{
    // Red goes in the low byte; (255, 215, 0) gives 0x0000D7FF.
    return quint32(colour.red()) | quint32(colour.green()) << 8 | quint32(colour.blue()) << 16;
}

QColor HtmlColor::fromBgr(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

std::optional<QColor> HtmlColor::fromDocumentValue(const QVariant& value)
{
    // A numeric answer is read as a 0x00BBGGRR number; any bits above the low 24 are ignored by
    // fromBgr.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Double
        || value.typeId() == QMetaType::LongLong)
        return fromBgr(quint32(value.toLongLong()));
    const QString text = value.toString().trimmed();
    static const QRegularExpression rgb(
        QStringLiteral(R"(^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(,\s*[\d.]+\s*)?\)$)"));
    if (const auto match = rgb.match(text); match.hasMatch()) {
        const int r = match.captured(1).toInt(), g = match.captured(2).toInt(), b = match.captured(3).toInt();
        // The pattern allows up to three digits, so "rgb(300, 0, 0)" matches but is refused here;
        // any alpha part is accepted and dropped.
        if (r > 255 || g > 255 || b > 255)
            return std::nullopt;
        return QColor(r, g, b);
    }
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    // Only the six-digit form is taken; "#fff" gets no colour.
    if (hex.match(text).hasMatch())
        return QColor(text);
    return std::nullopt;
}
