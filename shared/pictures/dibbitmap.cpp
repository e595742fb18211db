/*
 * Turns a bottom-up device-independent bitmap into top-down red, green, blue rows for the JPEG
 * writer, and builds a 24-bit bitmap from a top-down RGB888 picture. Both directions find their
 * rows through stride(), and 1-, 4- and 8-bit rows are resolved through the colour table in
 * paletteRow.
 */
#include "pictures/dibbitmap.h"

#include <cstring>

// Bits per row are rounded up to a multiple of 32 and then turned into bytes: width 5 at 24 bits
// gives (120 + 31) / 32 * 4 = 16 bytes. The product is taken in 64 bits, so a wide row cannot
// overflow before the division.
int DibBitmap::strideFor(int width, int bitCount) { return int((qint64(width) * bitCount + 31) / 32 * 4); }

int DibBitmap::stride() const { return strideFor(width, bitCount); }

bool DibBitmap::isValid() const { return width > 0 && height > 0 && qint64(stride()) * height <= bits.size(); }

bool DibBitmap::isSupportedBitCount(int bitCount)
{
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

uchar DibBitmap::expandFiveBits(int value)
{
    if (value == 0)
        return 0;
    if (value == 31)
        return 255;
    // Values 1 to 30 map to 8 * value + 8, so 16 gives 136; the two ends are pinned to 0 and 255.
    return uchar(8 * value + 8);
}

void DibBitmap::rgbRow(int row, uchar* out) const
{
    // Rows are stored bottom first, so row 0 counted from the top is the last stored row.
    const auto* source = reinterpret_cast<const uchar*>(bits.constData()) + qsizetype(height - 1 - row) * stride();
    switch (bitCount) {
    case 24:
    case 32: {
        const int step = bitCount / 8;
        for (int x = 0; x < width; ++x, source += step, out += 3) {
            out[0] = source[2];
            out[1] = source[1];
            out[2] = source[0];
        }
        break;
    }
    case 16:
        for (int x = 0; x < width; ++x, source += 2, out += 3) {
            // The two bytes are read little-endian: red is in bits 10 to 14, green in 5 to 9 and
            // blue in 0 to 4, and the top bit is ignored.
            const int pixel = source[0] | (source[1] << 8);
            out[0] = expandFiveBits((pixel >> 10) & 31);
            out[1] = expandFiveBits((pixel >> 5) & 31);
            out[2] = expandFiveBits(pixel & 31);
        }
        break;
    default:
        paletteRow(source, out);
    }
}

// Indexes past the end of the colour table give black rather than reading beyond it.
void DibBitmap::paletteRow(const uchar* source, uchar* out) const
{
    const int perByte = 8 / bitCount;
    const int mask = (1 << bitCount) - 1;
    const auto* table = reinterpret_cast<const uchar*>(colorTable.constData());
    const int entries = int(colorTable.size() / 4);
    for (int x = 0; x < width; ++x, out += 3) {
        // Pixels fill each byte from its high bits. At 4 bits, x = 0 takes shift 4 and x = 1 takes
        // shift 0; at 1 bit, x = 0 takes shift 7.
        const int shift = 8 - bitCount * (x % perByte + 1);
        const int index = (source[x / perByte] >> shift) & mask;
        if (index < entries) {
            out[0] = table[index * 4 + 2];
            out[1] = table[index * 4 + 1];
            out[2] = table[index * 4];
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    }
}

DibBitmap DibBitmap::fromRgbImage(const QImage& picture)
{
    DibBitmap dib;
    dib.width = picture.width();
    dib.height = picture.height();
    dib.bitCount = 24;
    const int stride = dib.stride();
    dib.bits = QByteArray(qsizetype(stride) * dib.height, Qt::Uninitialized);
    for (int y = 0; y < dib.height; ++y) {
        const uchar* source = picture.constScanLine(y);
        auto* target = reinterpret_cast<uchar*>(dib.bits.data()) + qsizetype(dib.height - 1 - y) * stride;
        for (int x = 0; x < dib.width; ++x, source += 3, target += 3) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
        // The buffer was made uninitialized, so each row's padding bytes are zeroed here; target
        // already points just past the row's last pixel.
        std::memset(target, 0, stride - dib.width * 3);
    }
    return dib;
}
