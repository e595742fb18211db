/*
 * Decides whether a grab job holds music by checking the address of each of its items.
 */
#include "service/grabjob.h"

#include <algorithm>

bool GrabJob::holdsMusic() const
{
    return std::any_of(items.begin(), items.end(), [](const GrabItem& item) {
        return item.address.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)
            && !item.address.contains(QLatin1String(".vistrel_recording"));
    });
}
