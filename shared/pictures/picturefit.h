#pragma once

#include "vistrel_pictures_export.h"

#include <QSize>

// The size a picture gets when its longer edge is brought down to a limit; pictures are never enlarged.
class VISTREL_PICTURES_EXPORT PictureFit {
public:
    // Truncated toward zero, with 1 as the smallest edge.
    static QSize fit(QSize picture, int maxEdge);
    // Both edges already within the limit.
    static bool fits(QSize picture, int maxEdge);
};
