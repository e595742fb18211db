#include "pictureloader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

// Edges are kept as unsigned 16-bit numbers further on.
constexpr int largestEdge = 65535;

} // namespace

QImage PictureLoader::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    file.close();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > largestEdge || size.height() > largestEdge))
        return {};
    if (reader.format() == "jpeg" && isCutShortJpeg(data))
        return {};
    QImage picture = reader.read();
    if (picture.width() > largestEdge || picture.height() > largestEdge)
        return {};
    return picture;
}

// The JPEG decoder fills a truncated file's missing rows with grey and calls it a success; a complete
// file has its end marker after its last scan (coded data never holds these markers).
bool PictureLoader::isCutShortJpeg(const QByteArray& data)
{
    const qsizetype scan = data.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    return scan < 0 || data.indexOf(QByteArrayView("\xFF\xD9", 2), scan + 2) < 0;
}
