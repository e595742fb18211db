/*
 * Crops a rendered page to its non-white content and writes it as three JPEG files in a fixed
 * order, stopping at the first write that fails. PictureFit gives each target size, and
 * AreaShrinker runs only when that size differs from the cropped picture's.
 */
#include "pagecard.h"

#include "pictures/areashrinker.h"
#include "pictures/jpegwriter.h"
#include "pictures/picturefit.h"

namespace {

struct SideFile {
    const char* suffix;
    int maxEdge;
    int quality;
};

// The order matters: the card is written first, and a failure stops the loop before the thumbnail
// and the icon.
constexpr SideFile sideFiles[] = {
    { ".qz_card", 400, 96 },
    { ".qz_thumb", 100, 100 },
    { ".qz_icon", 48, 100 },
};

bool isWhite(QRgb pixel) { return qRed(pixel) == 255 && qGreen(pixel) == 255 && qBlue(pixel) == 255; }

}

QImage PageCard::cropWhiteMargins(const QImage& page)
{
    // Converted to RGB32 so that each scan line can be read as QRgb values.
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    // The bounds start inverted, and right stays -1 when no pixel other than white is found.
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (isWhite(row[x]))
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    if (right < 0)
        return rgb.copy(0, 0, 2, 2);
    // Example: content in columns 10 to 20 of a 100-pixel-wide page gives left 9 and right 21.
    // Content at column 0 would widen to -1, which intersected() clips back to 0.
    const QRect content = QRect(QPoint(left - 1, top - 1), QPoint(right + 1, bottom + 1)).intersected(rgb.rect());
    return content == rgb.rect() ? rgb : rgb.copy(content);
}

bool PageCard::write(const QImage& page, const QString& base, QString* errorText)
{
    QString error;
    if (page.isNull()) {
        error = QStringLiteral("nothing could be rendered");
    } else {
        const QImage card = cropWhiteMargins(page);
        for (const SideFile& side : sideFiles) {
            const QSize size = PictureFit::fit(card.size(), side.maxEdge);
            const QImage picture = size == card.size() ? card : AreaShrinker::shrink(card, size);
            // writeJpeg fills error when it fails, and the break leaves the remaining files
            // unwritten.
            if (!JpegWriter::writeJpeg(picture, side.quality, base + QLatin1String(side.suffix), error))
                break;
        }
    }
    // errorText may be null, and an empty error text means all three files were written.
    if (errorText)
        *errorText = error;
    return error.isEmpty();
}
