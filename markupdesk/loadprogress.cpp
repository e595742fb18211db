/*
 * Turns a progress count into a truncated, capped percentage: 1 of 300 gives nothing, 450 of 300
 * gives 100.
 */
#include "loadprogress.h"

#include <algorithm>

std::optional<int> LoadProgress::percent(qint64 progress, qint64 maximum)
{
    if (maximum <= 0 || progress <= 0)
        return std::nullopt;
    const qint64 value = progress * 100 / maximum;
    if (value <= 0)
        return std::nullopt;
    return int(std::min<qint64>(value, 100));
}
