#pragma once

// The controls' entries in the classes file, as laid out there: key "<ProgID>\Library", whose default
// value (text) is the absolute path of the library that makes the control. Stateless; the file is
// read afresh on every call, from any thread; a missing file has no entries.
#include "vistrel_platform_export.h"

#include <QList>
#include <QString>

class VISTREL_PLATFORM_EXPORT ControlEntries {
public:
    struct Entry {
        QString progId;
        QString library;
        bool operator==(const Entry&) const = default;
    };

    // The key whose default value names the library of `progId`.
    static QString libraryKey(const QString& progId);
    // Every key of the file that names a library, sorted by identifier without regard to case.
    static QList<Entry> all();
};
