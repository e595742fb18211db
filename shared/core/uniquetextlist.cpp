/*
 * Holds trimmed texts that differ when case is ignored, appended in order of arrival or inserted
 * in case-insensitive order, as chosen at construction.
 */
#include "core/uniquetextlist.h"

#include <algorithm>

UniqueTextList::UniqueTextList(bool sorted)
    : m_sorted(sorted)
{
}

bool UniqueTextList::add(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || contains(trimmed))
        return false;
    if (!m_sorted) {
        m_items.append(trimmed);
        return true;
    }
    // Linear scan: with [apple, Cherry], adding banana lands before Cherry, and a text greater
    // than all of them goes at the end.
    const auto greater = std::find_if(m_items.cbegin(), m_items.cend(),
        [&trimmed](const QString& entry) { return entry.compare(trimmed, Qt::CaseInsensitive) > 0; });
    m_items.insert(greater - m_items.cbegin(), trimmed);
    return true;
}

bool UniqueTextList::contains(const QString& text) const
{
    return m_items.contains(text.trimmed(), Qt::CaseInsensitive);
}
