#pragma once

// Reads the names and e-mail addresses out of vCard files (versions 2.1, 3.0 and 4.0): lines unfolded
// as RFC 6350 says (and quoted-printable soft breaks of 2.1), FN, every EMAIL whatever its TYPE with a
// "mailto:" prefix taken off, quoted-printable values, UTF-8 or Latin-1 text. Stateless; any thread.
// Never fails on broken input: what cannot be read is skipped, and input past maxBytes is not read.
// Time is linear in the input, and memory a small multiple of it: one logical line is held at a time,
// and at most maxAddresses addresses are kept.
#include "vistrel_core_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class VISTREL_CORE_EXPORT VCardReader {
public:
    struct Contact {
        QString name;
        QStringList emails;
        bool operator==(const Contact&) const = default;
    };

    // An address book file larger than this is read only up to it.
    static constexpr qsizetype maxBytes = 16 * 1024 * 1024;
    // Addresses past this many (over all cards of one text) are not kept; a real address book holds
    // a few thousand.
    static constexpr qsizetype maxAddresses = 100000;

    // The cards of the text in file order; a card without any e-mail address is left out.
    static QList<Contact> read(const QByteArray& data);
    // The cards of a regular file (a link to one included); empty when it cannot be opened or is
    // anything else (a pipe, a device, a folder), which is never opened for reading.
    static QList<Contact> readFile(const QString& path);
    // Whether `path` is a regular file or a link to one.
    static bool isRegularFile(const QString& path);

    // Below: the steps, public for the tests.
    // The logical lines: CRLF, LF or CR end a line, a line starting with a space or tab continues the
    // previous one (that first blank removed), and a quoted-printable line ending in "=" continues too.
    static QList<QByteArray> unfold(const QByteArray& data);
    // The same, handing each logical line over as soon as it is complete.
    static void unfold(const QByteArray& data, const std::function<void(const QByteArray&)>& line);
    static QByteArray decodeQuotedPrintable(const QByteArray& value);
    // "\n", "\N", "\,", "\;", "\:" and "\\" of a text value.
    static QString unescape(const QString& value);
};
