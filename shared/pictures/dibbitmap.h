#pragma once

#include "vistrel_pictures_export.h"

#include <QByteArray>
#include <QImage>

// A device-independent bitmap as the JPEG writer takes it: pixel rows bottom row first, each row padded
// to a multiple of 4 bytes; 24- and 32-bit pixels stored blue, green, red; 16-bit pixels 5-5-5;
// 1-, 4- and 8-bit pixels index a colour table of blue, green, red, reserved entries.
class VISTREL_PICTURES_EXPORT DibBitmap {
public:
    int width = 0;
    int height = 0;
    int bitCount = 24;
    QByteArray colorTable;
    QByteArray bits;

    static int strideFor(int width, int bitCount);
    int stride() const;
    // Dimensions set and enough pixel bytes for every row.
    bool isValid() const;
    static bool isSupportedBitCount(int bitCount);

    // Row `row` counted from the top, as red, green, blue bytes (width x 3 of them).
    void rgbRow(int row, uchar* out) const;

    // A 5-bit channel of a 16-bit pixel widened to 8 bits.
    static uchar expandFiveBits(int value);

    // A 24-bit bitmap of a top-down RGB888 picture.
    static DibBitmap fromRgbImage(const QImage& picture);

private:
    void paletteRow(const uchar* source, uchar* out) const;
};
