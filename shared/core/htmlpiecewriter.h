#pragma once

#include "vistrel_core_export.h"

#include <QString>

class Utf8TextFile;

// Writes a piece of text or HTML as a stand-alone UTF-8 file: optionally behind the "saved from url"
// comment browsers use to remember a page's origin, optionally wrapped in a minimal HTML document, with
// stray table rows or cells put inside a table.
class VISTREL_CORE_EXPORT HtmlPieceWriter {
public:
    // An empty source address counts as "about:blank", which writes no comment.
    HtmlPieceWriter(bool wrap, const QString& title, const QString& sourceAddress);

    // Creates or overwrites the file. False when it cannot be created or a part of it could not be written.
    bool write(const QString& path, const QString& content) const;

private:
    bool writeParts(Utf8TextFile& file, const QString& content) const;
    QString savedFromComment() const;
    QString head() const;
    static bool needsTable(const QString& content);

    bool m_wrap;
    QString m_title;
    QString m_sourceAddress;
};
