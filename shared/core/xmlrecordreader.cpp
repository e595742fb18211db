/*
 * Turns a streamed record list into one small XmlDoc per record. readList checks the whole text
 * and its root name, and readRecords walks the direct children of the current element. elementXml
 * copies each matching child as text under a length limit, and that copy is loaded as its own
 * document for the handler. Other children are skipped whole, and a record that is too long or
 * cannot be read is logged and dropped.
 */
#include "core/xmlrecordreader.h"

#include "core/xmldoc.h"
#include "core/xmlshapecheck.h"

#include <QLoggingCategory>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Quiet unless QT_LOGGING_RULES asks for it.
Q_LOGGING_CATEGORY(lcRecords, "vistrel.records", QtInfoMsg)

namespace {

// What the current token adds to the element's text, counted before anything is copied.
qsizetype tokenLength(const QXmlStreamReader& reader)
{
    // An estimate that leaves out escaping: 3 for a tag's brackets and slash, and 4 per attribute
    // for its space, equals sign and quotes.
    qsizetype length = reader.name().size() + reader.text().size() + 3;
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        length += attribute.qualifiedName().size() + attribute.value().size() + 4;
    return length;
}

}

std::optional<QString> XmlRecordReader::elementXml(QXmlStreamReader& reader, qsizetype maxLength)
{
    QString text;
    QXmlStreamWriter writer(&text);
    bool tooLong = false;
    int depth = 0;
    do {
        if (reader.isStartElement())
            ++depth;
        else if (reader.isEndElement())
            --depth;
        // Past the limit the copy is dropped, but reading goes on to the matching end, so the
        // reader leaves the record behind either way.
        if (!tooLong && text.size() + tokenLength(reader) > maxLength) {
            tooLong = true;
            text.clear();
        }
        if (!tooLong)
            writer.writeCurrentToken(reader);
        if (depth == 0)
            break;
        reader.readNext();
    } while (!reader.hasError());
    if (tooLong || reader.hasError())
        return std::nullopt;
    return text;
}

QString XmlRecordReader::elementText(QXmlStreamReader& reader, qsizetype maxLength)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !reader.hasError()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Blank text outside CDATA is left out; with a limit of 5, the pieces "abc" and "defg"
            // give "abcde".
            if ((reader.isCDATA() || !reader.isWhitespace()) && (maxLength < 0 || text.size() < maxLength))
                text += maxLength < 0 ? reader.text() : reader.text().left(maxLength - text.size());
            break;
        case QXmlStreamReader::Invalid:
            return text;
        default:
            break;
        }
    }
    return text;
}

bool XmlRecordReader::readRecords(QXmlStreamReader& reader, const QString& recordName, const RecordHandler& take)
{
    while (reader.readNextStartElement()) {
        if (reader.name() != recordName) {
            reader.skipCurrentElement();
            continue;
        }
        const std::optional<QString> xml = elementXml(reader, maxRecordLength);
        // Only a stream error ends the list; a skipped record does not.
        if (reader.hasError())
            return false;
        XmlDoc record;
        if (!xml) {
            qCDebug(lcRecords) << "skipped a" << recordName << "record longer than" << maxRecordLength << "characters";
        } else if (!record.loadDocument(*xml)) {
            qCDebug(lcRecords) << "skipped a" << recordName << "record that could not be read:" << xml->left(200);
        } else {
            take(record);
        }
    }
    return !reader.hasError();
}

bool XmlRecordReader::readList(
    const QString& text, const QString& listName, const QString& recordName, const RecordHandler& take)
{
    // A separate first pass refuses DTDs and nesting deeper than the default limit of 256 before
    // any record is copied.
    if (!XmlShapeCheck::refusal(text).isEmpty())
        return false;
    QXmlStreamReader reader(text);
    if (!reader.readNextStartElement() || reader.name() != listName)
        return false;
    return readRecords(reader, recordName, take);
}
