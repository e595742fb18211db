/*
 * Escapes the text, then turns each CRLF or lone LF into "<BR>".
 */
#include "textonlyhtml.h"

QString TextOnlyHtml::fromText(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<BR>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
    return html;
}
