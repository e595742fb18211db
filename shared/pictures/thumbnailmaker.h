#pragma once

#include "vistrel_pictures_export.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class PictureLoader;

// Shrinks one picture into JPEG files: the prepared picture and its thumbnail and icon side files.
// The source is opened once and decoded at most once for all of them as long as the first decode is
// large enough (a JPEG is decoded only as large as the largest file asks); pictures are written
// upright, and the prepared picture keeps the camera data of its source.
class VISTREL_PICTURES_EXPORT ThumbnailMaker {
public:
    enum Result {
        Failed = 0, // the source could not be decoded or the JPEG write failed
        Written = 1,
        AlreadyFits = 2, // nothing written
    };

    // A set cancel flag makes a decode under way fail.
    explicit ThumbnailMaker(const std::atomic<bool>* cancel = nullptr);
    ~ThumbnailMaker();

    // Writes sourcePath shrunk so its longer edge is at most maxEdge. With recordNewSize the
    // recorded size becomes the source's, and the new size once written; without it the source's
    // size is recorded only when nothing has been recorded yet.
    Result shrinkFileTo(
        const QString& sourcePath, const QString& destPath, int maxEdge, int quality, bool recordNewSize);
    // base + ".qz_thumb" (100) and base + ".qz_icon" (48), both at quality 100; the result is the icon's
    // unless the thumbnail failed. A picture that already fits is written at its own size, so every
    // picture has both side files.
    Result makePictureThumbnails(const QString& sourcePath, const QString& base);
    QSize recordedSize() const;
    // Why the last Failed result failed, for the user.
    QString errorText() const { return m_errorText; }

private:
    enum class WhenFits { Skip, WriteAsIs };
    Result write(const QString& sourcePath, const QString& destPath, int maxEdge, int quality, bool recordNewSize,
        WhenFits whenFits, bool withCameraData);
    bool openSource(const QString& sourcePath);
    const QImage& decoded(QSize atLeast);

    const std::atomic<bool>* m_cancel;
    QString m_sourcePath;
    std::unique_ptr<PictureLoader> m_loader;
    bool m_opened = false;
    QImage m_picture;
    QSize m_size { 0, 0 };
    QString m_errorText;
};
