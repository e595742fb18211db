#pragma once

#include "vistrel_pictures_export.h"

#include <QString>

class DibBitmap;

// Compresses a device-independent bitmap into a baseline JPEG file.
class VISTREL_PICTURES_EXPORT JpegWriter {
public:
    // Quality 0..100. On failure errorText says why and no file is left at path; success leaves it empty.
    static bool writeJpeg(const DibBitmap* picture, int quality, const QString& path, QString& errorText);
};
