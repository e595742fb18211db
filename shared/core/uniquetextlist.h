#pragma once

// An ordered list of texts without duplicates (compared ignoring case), optionally kept in ascending
// order ignoring case. A value type; any thread, one at a time. Nothing fails: a text that cannot be
// added (empty once trimmed, or already present) is ignored.
#include "vistrel_core_export.h"

#include <QString>
#include <QStringList>

class VISTREL_CORE_EXPORT UniqueTextList {
public:
    explicit UniqueTextList(bool sorted = false);

    // Trims the text; true when it was added. A sorted list inserts it before the first entry that
    // compares greater, an unsorted one appends it.
    bool add(const QString& text);
    bool contains(const QString& text) const;
    const QStringList& items() const { return m_items; }
    QString joined(const QString& separator) const { return m_items.join(separator); }

private:
    bool m_sorted;
    QStringList m_items;
};
