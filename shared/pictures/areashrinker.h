#pragma once

#include "vistrel_pictures_export.h"

#include <QImage>
#include <QSize>

// Shrinks a picture by area averaging: every target pixel is the average of the source area it covers,
// a source pixel on a target boundary being split between its neighbours in proportion to the covered
// lengths. Rows are summed across first, then the row sums down into per-target floating-point sums.
class VISTREL_PICTURES_EXPORT AreaShrinker {
public:
    // A 24-bit RGB picture of the target size; null when the target is empty or larger than the source.
    static QImage shrink(const QImage& source, QSize target);
};
