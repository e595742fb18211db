#pragma once

#include "vistrel_pictures_export.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdio>

// Decodes one picture file (BMP, JPEG and GIF at least) by its content, not its name. Only regular
// files of a size real photos have are read (a pipe, a device or a link to one is refused without
// being opened for reading in a way that could block), and never into memory as a whole. JPEG files
// are decoded as a stream, shrunk on load when a much smaller picture is asked for, and turned
// upright by their camera orientation. Every failure leaves a message for the user in errorText().
class VISTREL_PICTURES_EXPORT PictureLoader {
public:
    // Files larger than this are not taken for pictures.
    static constexpr qint64 largestFile = 256LL * 1024 * 1024;
    // The most a decoded picture may take (24-bit pixels): 200 megapixels.
    static constexpr qint64 largestDecode = 600LL * 1024 * 1024;

    explicit PictureLoader(const QString& path, const std::atomic<bool>* cancel = nullptr);
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Opens the file and reads its size; false when it is not a picture that can be read.
    bool open();
    // The upright size at full scale; valid after open().
    QSize size() const { return m_size; }
    // Decodes the picture upright. A JPEG file is decoded at the smallest of 1/1, 1/2, 1/4 and 1/8 of
    // its size that still is at least `atLeast` (upright) in both directions; other formats, and an
    // empty `atLeast`, at full size. Null on failure.
    QImage read(QSize atLeast = QSize());
    // The camera data of a JPEG file, turned upright with the picture; empty when there is none.
    QByteArray cameraData() const;
    QString errorText() const { return m_errorText; }

    // The whole picture at full size, or a null image.
    static QImage load(const QString& path);

private:
    bool fail(const QString& reason);
    QImage readJpeg(QSize atLeast);
    QImage readOther();

    QString m_path;
    const std::atomic<bool>* m_cancel;
    FILE* m_file = nullptr;
    bool m_isJpeg = false;
    QSize m_storedSize;
    QSize m_size;
    int m_orientation = 1;
    QByteArray m_exif;
    QString m_errorText;
};
