#pragma once

#include "vistrel_core_export.h"

#include <QString>
#include <functional>
#include <optional>

class QXmlStreamReader;
class XmlDoc;

// Reads the parts of a streamed XML text that the records need, so that a long record list never
// becomes one DOM: each record element becomes a small document of its own for the record's reader,
// and a record that is too long or cannot be read is skipped alone (said on the "vistrel.records"
// debug category). Stateless and thread-safe; a broken text as a whole gives false.
class VISTREL_CORE_EXPORT XmlRecordReader {
public:
    using RecordHandler = std::function<void(const XmlDoc& record)>;

    // No record the service sends comes near this; a longer one is skipped, not the list.
    static constexpr qsizetype maxRecordLength = 1024 * 1024;

    // The elements named `recordName` directly below the reader's current start element, up to its end.
    static bool readRecords(QXmlStreamReader& reader, const QString& recordName, const RecordHandler& take);
    // A whole text whose root element is `listName`; document type declarations are refused.
    static bool readList(
        const QString& text, const QString& listName, const QString& recordName, const RecordHandler& take);
    // The reader's current element as XML text, or nothing when it is longer than `maxLength`
    // characters; either way the reader ends on the element's end.
    static std::optional<QString> elementXml(QXmlStreamReader& reader, qsizetype maxLength);
    // The text of the current element and all its descendants, as a DOM gives it (text that is only
    // blanks between elements left out), cut after `maxLength` characters (-1: all); the reader ends on
    // the element's end.
    static QString elementText(QXmlStreamReader& reader, qsizetype maxLength = -1);
};
