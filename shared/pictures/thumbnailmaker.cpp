/*
 * Writes shrunk JPEG copies of one source picture, keeping a single PictureLoader and the last
 * decoded image between calls so several outputs of the same file share one open and usually one
 * decode. Each public call runs write(), which opens the source (openSource), decodes it at least
 * as large as the target (decoded), records a size, then shrinks and writes the JPEG. A new source
 * path drops the cached loader and image. The recorded size carries over from call to call until
 * recordNewSize replaces it.
 */
#include "pictures/thumbnailmaker.h"
#include "pictures/areashrinker.h"
#include "pictures/jpegwriter.h"
#include "pictures/picturefit.h"
#include "pictures/pictureloader.h"

ThumbnailMaker::ThumbnailMaker(const std::atomic<bool>* cancel)
    : m_cancel(cancel)
{
}

ThumbnailMaker::~ThumbnailMaker() = default;

ThumbnailMaker::Result ThumbnailMaker::shrinkFileTo(
    const QString& sourcePath, const QString& destPath, int maxEdge, int quality, bool recordNewSize)
{
    return write(sourcePath, destPath, maxEdge, quality, recordNewSize, WhenFits::Skip, true);
}

ThumbnailMaker::Result ThumbnailMaker::makePictureThumbnails(const QString& sourcePath, const QString& base)
{
    // The 100-edge thumbnail goes first: its decode is at least as large as the 48-edge icon
    // needs, so the icon reuses it instead of decoding again.
    if (write(sourcePath, base + QStringLiteral(".qz_thumb"), 100, 100, false, WhenFits::WriteAsIs, false) == Failed)
        return Failed;
    return write(sourcePath, base + QStringLiteral(".qz_icon"), 48, 100, false, WhenFits::WriteAsIs, false);
}

QSize ThumbnailMaker::recordedSize() const { return m_size; }

ThumbnailMaker::Result ThumbnailMaker::write(const QString& sourcePath, const QString& destPath, int maxEdge,
    int quality, bool recordNewSize, WhenFits whenFits, bool withCameraData)
{
    if (!openSource(sourcePath))
        return Failed;
    // Decoded before anything is recorded, so a picture that cannot be read records nothing, as small
    // as it may claim to be.
    const QSize size = m_loader->size();
    const QSize target = PictureFit::fit(size, maxEdge);
    const QImage& source = decoded(target);
    if (source.isNull())
        return Failed;
    // Records the full-scale upright size, not the decoded one, which for a JPEG may be down to
    // 1/8 of it.
    if (recordNewSize || (m_size.width() == 0 && m_size.height() == 0))
        m_size = size;
    if (PictureFit::fits(size, maxEdge) && whenFits == WhenFits::Skip)
        return AlreadyFits;

    // An area shrink runs only when the decode does not already have exactly the target size.
    const QImage shrunk = source.size() == target ? source : AreaShrinker::shrink(source, target);
    if (!JpegWriter::writeJpeg(
            shrunk, quality, destPath, m_errorText, withCameraData ? m_loader->cameraData() : QByteArray()))
        return Failed;
    // Replaced only after a successful write, so a failed write leaves the source's size recorded.
    if (recordNewSize)
        m_size = target;
    return Written;
}

bool ThumbnailMaker::openSource(const QString& sourcePath)
{
    // The image is cleared along with the loader so pixels of the previous file are never taken
    // for this one.
    if (!m_loader || sourcePath != m_sourcePath) {
        m_sourcePath = sourcePath;
        m_picture = QImage();
        m_loader = std::make_unique<PictureLoader>(sourcePath, m_cancel);
        m_opened = m_loader->open();
    }
    // The open result is kept, so a second call for a file that failed to open fails again without
    // reopening it, and its error is copied again.
    if (!m_opened)
        m_errorText = m_loader->errorText();
    return m_opened;
}

const QImage& ThumbnailMaker::decoded(QSize atLeast)
{
    // A cached decode smaller than asked for in either direction is replaced by a fresh, larger
    // one; a larger one is reused as it is.
    if (m_picture.isNull() || m_picture.width() < atLeast.width() || m_picture.height() < atLeast.height()) {
        m_picture = m_loader->read(atLeast);
        if (m_picture.isNull())
            m_errorText = m_loader->errorText();
    }
    return m_picture;
}
