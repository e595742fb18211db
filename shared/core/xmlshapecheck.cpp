/*
 * Reads an XML text once as a stream and gives the first reason to refuse it, or an empty string
 * when there is none. The reasons are a document type declaration, nesting past maxDepth, or a
 * parse error. Both public overloads only build the reader for the shared walk.
 */
#include "core/xmlshapecheck.h"

#include <QBuffer>
#include <QXmlStreamReader>

QString XmlShapeCheck::refusal(const QByteArray& utf8, int maxDepth)
{
    // Read through a device, the reader decodes a block at a time instead of the whole text at once.
    QBuffer buffer;
    buffer.setData(utf8);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&buffer);
    return refusal(reader, maxDepth);
}

QString XmlShapeCheck::refusal(const QString& text, int maxDepth)
{
    QXmlStreamReader reader(text);
    return refusal(reader, maxDepth);
}

QString XmlShapeCheck::refusal(QXmlStreamReader& reader, int maxDepth)
{
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return QStringLiteral("document type declarations are not accepted");
        case QXmlStreamReader::StartElement:
            // With maxDepth 2, "<a><b><c/></b></a>" is refused at c, the third open element.
            if (++depth > maxDepth)
                return QStringLiteral("elements are nested deeper than %1 levels").arg(maxDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return QStringLiteral("%1 at line %2, column %3")
            .arg(reader.errorString())
            .arg(reader.lineNumber())
            .arg(reader.columnNumber());
    return {};
}
