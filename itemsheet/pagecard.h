#pragma once

// The pictures of a web page item: the page as rendered, cropped to what is not white margin, written
// as a card (longer edge 400, quality 96), then a thumbnail (100) and an icon (48, both quality 100)
// next to a common base name. Pages smaller than a limit are written at their own size. Any thread;
// a failed write leaves the files after it unwritten.
#include <QImage>
#include <QString>

class PageCard {
public:
    // The smallest area holding every pixel that is not pure white, widened by one pixel on each side
    // (within the picture); a picture with nothing but white becomes 2 x 2 of its top left corner.
    static QImage cropWhiteMargins(const QImage& page);

    // Crops and writes base + ".qz_card", and after it base + ".qz_thumb" and base + ".qz_icon". True
    // when all three were written; errorText says why not.
    static bool write(const QImage& page, const QString& base, QString* errorText = nullptr);
};
