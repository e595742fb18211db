#pragma once

#include "vistrel_pictures_export.h"

#include <QByteArray>
#include <QString>

class DibBitmap;
class QImage;

// Compresses a device-independent bitmap, or a picture as it is held in memory, into a baseline JPEG
// file.
class VISTREL_PICTURES_EXPORT JpegWriter {
public:
    // Quality 0..100. On failure errorText says why and no file is left at path; success leaves it empty.
    static bool writeJpeg(const DibBitmap* picture, int quality, const QString& path, QString& errorText);
    // The same for a picture in any format (transparency is dropped); 32-bit pixels are read in place.
    // Camera data (an "Exif" APP1 payload) is written into the file when given.
    static bool writeJpeg(const QImage& picture, int quality, const QString& path, QString& errorText,
        const QByteArray& cameraData = QByteArray());
};
