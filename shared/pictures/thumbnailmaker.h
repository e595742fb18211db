#pragma once

#include "vistrel_pictures_export.h"

#include <QImage>
#include <QSize>
#include <QString>

// Shrinks one picture into JPEG files: the prepared picture and its thumbnail and icon side files.
// The source is decoded once and kept for the maker's life, so all of them come from one decode.
class VISTREL_PICTURES_EXPORT ThumbnailMaker {
public:
    enum Result {
        Failed = 0, // the source could not be decoded or the JPEG write failed
        Written = 1,
        AlreadyFits = 2, // nothing written
    };

    // Writes sourcePath shrunk so its longer edge is at most maxEdge. With recordNewSize the
    // recorded size becomes the source's, and the new size once written; without it the source's
    // size is recorded only when nothing has been recorded yet.
    Result shrinkFileTo(
        const QString& sourcePath, const QString& destPath, int maxEdge, int quality, bool recordNewSize);
    // base + ".qz_thumb" (100) and base + ".qz_icon" (48), both at quality 100; the result is the icon's
    // unless the thumbnail failed.
    Result makePictureThumbnails(const QString& sourcePath, const QString& base);
    QSize recordedSize() const;

private:
    const QImage& picture(const QString& sourcePath);

    QString m_sourcePath;
    QImage m_picture;
    QSize m_size { 0, 0 };
};
