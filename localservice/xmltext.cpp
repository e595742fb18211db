/*
 * Parses XML from clients into a DOM document. It refuses blank text, parse errors (reported with
 * line and column) and any document type declaration, and it fills error only when a pointer is
 * given.
 */
#include "xmltext.h"

#include <QDomDocument>
#include <QDomDocumentType>

bool XmlText::load(const QByteArray& utf8, QDomDocument& doc, QString* error)
{
    QString message;
    int line = 0;
    int column = 0;
    // Whitespace-only input is refused before the parser runs and gets its own message.
    if (utf8.trimmed().isEmpty()) {
        message = QStringLiteral("empty text");
    } else if (!doc.setContent(utf8, true, &message, &line, &column)) {
        message = QStringLiteral("%1 at line %2, column %3").arg(message).arg(line).arg(column);
    } else if (!doc.doctype().name().isEmpty()) {
        message = QStringLiteral("document type declarations are not accepted");
    } else {
        return true;
    }
    if (error)
        *error = message;
    return false;
}
