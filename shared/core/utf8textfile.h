#pragma once

#include "vistrel_core_export.h"

#include <QFile>
#include <QString>

// A text file written in one of two encodings: the locale's 8-bit encoding, or UTF-8 behind a byte-order mark.
// Texts are UTF-16 in memory and converted only when written.
class VISTREL_CORE_EXPORT Utf8TextFile {
public:
    enum Mode {
        LocalEightBit = 0, // no byte-order mark
        Utf8WithBom = 2,
    };

    Utf8TextFile(const QString& path, Mode mode);
    Utf8TextFile(const Utf8TextFile&) = delete;
    Utf8TextFile& operator=(const Utf8TextFile&) = delete;

    // Creates or truncates the file for writing; in UTF-8 mode the byte-order mark goes in first.
    bool create();
    // Appends the text without a terminator.
    bool writeText(const QString& text);
    // Flushes and closes; false when buffered bytes could not be written.
    bool close();
    bool isOpen() const;

    // Opens an existing file for reading.
    bool openRead();
    qint64 size() const;
    qint64 read(char* buffer, qint64 count);

private:
    QByteArray encoded(const QString& text) const;

    QFile m_file;
    Mode m_mode;
};
