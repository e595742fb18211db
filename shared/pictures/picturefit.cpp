/*
 * Scales a size so that its longer edge is at most maxEdge while keeping its proportions, and
 * tells whether a size already fits.
 */
#include "pictures/picturefit.h"

#include <algorithm>

QSize PictureFit::fit(QSize picture, int maxEdge)
{
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0)
        return {};
    int newWidth;
    int newHeight;
    if (w > h) {
        newWidth = std::min(maxEdge, w);
        // For example, 4000 x 3000 with maxEdge 1000 gives 1000 x 750. Square pictures take the
        // other branch.
        newHeight = int(double(newWidth) * h / w);
    } else {
        newHeight = std::min(maxEdge, h);
        newWidth = int(double(w) * newHeight / h);
    }
    return { std::max(newWidth, 1), std::max(newHeight, 1) };
}

bool PictureFit::fits(QSize picture, int maxEdge) { return picture.width() <= maxEdge && picture.height() <= maxEdge; }
