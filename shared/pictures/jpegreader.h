#pragma once

#include "vistrel_pictures_export.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdio>

// Decodes a JPEG file through libjpeg as a stream: the file is never read into memory as a whole, the
// decoder's own memory is bounded, and a picture much larger than needed is decoded at 1/2, 1/4 or 1/8
// of its size by the library's scaled inverse DCT. Library errors fail the read with the library's
// message instead of ending the process; a file cut short fails too (the library would fill the
// missing rows with grey). A cancel flag, when given, is looked at while decoding.
class VISTREL_PICTURES_EXPORT JpegReader {
public:
    struct Header {
        QSize storedSize; // as the rows lie in the file, before any orientation
        int orientation = 1; // the camera's EXIF orientation, 1..8; 1 = upright
        QByteArray exif; // the APP1 "Exif" block's payload, empty when there is none
    };

    // Whether the data starts like a JPEG file.
    static bool looksLikeJpeg(const QByteArray& firstBytes);
    // Reads the markers up to the first scan. The file is read from its current position.
    static bool readHeader(FILE* file, Header& header, QString& errorText);
    // The largest of 1, 2, 4 and 8 that divides the stored size and still leaves at least `atLeast`
    // (in stored orientation) in both directions. An empty `atLeast` gives 1.
    static int scaleDenominatorFor(QSize storedSize, QSize atLeast);
    // Decodes the whole picture at 1/denominator of its size into 24-bit RGB rows, in stored
    // orientation. A decoded picture of more than `byteLimit` bytes is refused before it is made.
    static QImage read(
        FILE* file, int denominator, qint64 byteLimit, const std::atomic<bool>* cancel, QString& errorText);

    // The EXIF orientation of an "Exif\0\0" payload; 1 when it has none or it cannot be read.
    static int exifOrientation(const QByteArray& exif);
    // A copy of the payload for a picture that was turned upright: orientation 1, and without the
    // embedded preview, which would still show the old orientation. Empty when it cannot be read.
    static QByteArray uprightExif(const QByteArray& exif);
    // Turns a picture stored in `orientation` upright.
    static QImage upright(const QImage& picture, int orientation);
    // Orientations 5 to 8 swap width and height.
    static bool swapsEdges(int orientation);
};
