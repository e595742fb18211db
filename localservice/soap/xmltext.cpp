#include "soap/xmltext.h"

#include "core/xmlshapecheck.h"

#include <QDomDocument>

bool XmlText::load(const QByteArray& utf8, QDomDocument& doc, QString* error)
{
    // The streaming check runs first: it refuses deep nesting and document types before a DOM exists.
    QString message = utf8.trimmed().isEmpty() ? QStringLiteral("empty text") : XmlShapeCheck::refusal(utf8);
    int line = 0;
    int column = 0;
    if (message.isEmpty() && !doc.setContent(utf8, true, &message, &line, &column))
        message = QStringLiteral("%1 at line %2, column %3").arg(message).arg(line).arg(column);
    if (message.isEmpty())
        return true;
    if (error)
        *error = message;
    return false;
}
