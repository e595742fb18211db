#pragma once

#include "vistrel_pictures_export.h"

#include <QImage>
#include <QString>

// Decodes a picture file (BMP, JPEG and GIF at least) by its content, not its name.
class VISTREL_PICTURES_EXPORT PictureLoader {
public:
    // A null image when the file cannot be read or decoded, or is cut short.
    static QImage load(const QString& path);

private:
    static bool isCutShortJpeg(const QByteArray& data);
};
