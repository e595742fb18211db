#include "thumbnailmaker.h"
#include "areashrinker.h"
#include "dibbitmap.h"
#include "jpegwriter.h"
#include "picturefit.h"
#include "pictureloader.h"

ThumbnailMaker::Result ThumbnailMaker::shrinkFileTo(
    const QString& sourcePath, const QString& destPath, int maxEdge, int quality, bool recordNewSize)
{
    const QImage& source = picture(sourcePath);
    if (source.isNull())
        return Failed;
    if (recordNewSize || (m_size.width() == 0 && m_size.height() == 0))
        m_size = source.size();
    if (PictureFit::fits(source.size(), maxEdge))
        return AlreadyFits;

    const QSize target = PictureFit::fit(source.size(), maxEdge);
    const DibBitmap shrunk = DibBitmap::fromRgbImage(AreaShrinker::shrink(source, target));
    QString errorText;
    if (!JpegWriter::writeJpeg(&shrunk, quality, destPath, errorText))
        return Failed;
    if (recordNewSize)
        m_size = target;
    return Written;
}

ThumbnailMaker::Result ThumbnailMaker::makePictureThumbnails(const QString& sourcePath, const QString& base)
{
    if (shrinkFileTo(sourcePath, base + QStringLiteral(".qz_thumb"), 100, 100, false) == Failed)
        return Failed;
    return shrinkFileTo(sourcePath, base + QStringLiteral(".qz_icon"), 48, 100, false);
}

QSize ThumbnailMaker::recordedSize() const { return m_size; }

const QImage& ThumbnailMaker::picture(const QString& sourcePath)
{
    if (m_picture.isNull() || sourcePath != m_sourcePath) {
        m_sourcePath = sourcePath;
        m_picture = PictureLoader::load(sourcePath);
    }
    return m_picture;
}
