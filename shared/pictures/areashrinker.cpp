#include "pictures/areashrinker.h"

#include <algorithm>
#include <vector>

namespace {

// Along one axis, the source pixels one target pixel covers: whole ones in [fullStart, fullEnd), and
// the pixels cut by its edges with the part of them it covers (0 when an edge falls between pixels).
struct Cover {
    int fullStart;
    int fullEnd;
    double startPart;
    double endPart;
};

// Lengths are counted in units of 1 / (source x target) so every boundary is a whole number: a source
// pixel is targetLength long, a target pixel sourceLength.
std::vector<Cover> coversOf(int sourceLength, int targetLength)
{
    std::vector<Cover> covers(targetLength);
    for (int t = 0; t < targetLength; ++t) {
        const qint64 from = qint64(t) * sourceLength;
        const qint64 to = from + sourceLength;
        const int fullStart = int((from + targetLength - 1) / targetLength);
        const int fullEnd = int(to / targetLength);
        covers[t] = { fullStart, fullEnd, double(qint64(fullStart) * targetLength - from) / targetLength,
            double(to - qint64(fullEnd) * targetLength) / targetLength };
    }
    return covers;
}

// Which target rows one source row adds to: `weight` of it to `first`, `rest` to first + 1.
struct Share {
    int first;
    double weight;
    double rest;
};

std::vector<Share> sharesOf(const std::vector<Cover>& covers, int sourceLength)
{
    std::vector<Share> shares(sourceLength, Share { 0, 0.0, 0.0 });
    for (int t = 0; t < int(covers.size()); ++t) {
        const Cover& cover = covers[t];
        for (int i = cover.fullStart; i < cover.fullEnd; ++i)
            shares[i] = { t, 1.0, 0.0 };
        // A row cut by the boundary gives the next target row the part that row's cover counts.
        if (cover.endPart > 0 && t + 1 < int(covers.size()))
            shares[cover.fullEnd] = { t, cover.endPart, covers[t + 1].startPart };
    }
    return shares;
}

// Sums one source row across into the target columns' red, green and blue.
template <int Step, int Red, int Green, int Blue>
void sumRow(const uchar* pixels, const std::vector<Cover>& covers, double* sums)
{
    for (const Cover& cover : covers) {
        unsigned r = 0, g = 0, b = 0;
        for (const uchar* p = pixels + cover.fullStart * Step; p < pixels + cover.fullEnd * Step; p += Step) {
            r += p[Red];
            g += p[Green];
            b += p[Blue];
        }
        double red = r, green = g, blue = b;
        if (cover.startPart > 0) {
            const uchar* p = pixels + (cover.fullStart - 1) * Step;
            red += cover.startPart * p[Red];
            green += cover.startPart * p[Green];
            blue += cover.startPart * p[Blue];
        }
        if (cover.endPart > 0) {
            const uchar* p = pixels + cover.fullEnd * Step;
            red += cover.endPart * p[Red];
            green += cover.endPart * p[Green];
            blue += cover.endPart * p[Blue];
        }
        sums[0] = red;
        sums[1] = green;
        sums[2] = blue;
        sums += 3;
    }
}

using RowSummer = void (*)(const uchar*, const std::vector<Cover>&, double*);

RowSummer rowSummerFor(QImage::Format format)
{
    if (format == QImage::Format_RGB888)
        return sumRow<3, 0, 1, 2>;
    // 0xAARRGGBB words, stored blue first on little-endian machines.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        return sumRow<4, 2, 1, 0>;
    else
        return sumRow<4, 1, 2, 3>;
}

void addScaled(const std::vector<double>& row, double weight, std::vector<double>& sums)
{
    for (size_t i = 0; i < row.size(); ++i)
        sums[i] += weight * row[i];
}

void finishRow(const std::vector<double>& sums, double scale, uchar* out)
{
    for (size_t i = 0; i < sums.size(); ++i)
        out[i] = uchar(std::min(sums[i] * scale + 0.5, 255.0));
}

} // namespace

QImage AreaShrinker::shrink(const QImage& source, QSize target)
{
    const int sourceWidth = source.width();
    const int sourceHeight = source.height();
    const int width = target.width();
    const int height = target.height();
    if (width <= 0 || height <= 0 || width > sourceWidth || height > sourceHeight)
        return {};
    const bool direct = source.format() == QImage::Format_RGB888 || source.format() == QImage::Format_RGB32
        || source.format() == QImage::Format_ARGB32;
    const QImage pixels = direct ? source : source.convertToFormat(QImage::Format_RGB32);
    const RowSummer sumRow = rowSummerFor(pixels.format());
    const std::vector<Cover> across = coversOf(sourceWidth, width);
    const std::vector<Share> down = sharesOf(coversOf(sourceHeight, height), sourceHeight);
    const double scale = (double(width) * height) / (double(sourceWidth) * sourceHeight);

    QImage result(width, height, QImage::Format_RGB888);
    const size_t targetRow = size_t(width) * 3;
    std::vector<double> rowSums(targetRow);
    // Only two target rows are ever open: the one being filled and the next, which a source row
    // crossing their boundary also adds to.
    std::vector<double> current(targetRow, 0.0);
    std::vector<double> next(targetRow, 0.0);
    int open = 0;
    const auto close = [&] {
        finishRow(current, scale, result.scanLine(open++));
        current.swap(next);
        std::fill(next.begin(), next.end(), 0.0);
    };
    for (int y = 0; y < sourceHeight; ++y) {
        const Share& share = down[y];
        while (open < share.first)
            close();
        sumRow(pixels.constScanLine(y), across, rowSums.data());
        addScaled(rowSums, share.weight, current);
        if (share.rest > 0)
            addScaled(rowSums, share.rest, next);
    }
    while (open < height)
        close();
    return result;
}
