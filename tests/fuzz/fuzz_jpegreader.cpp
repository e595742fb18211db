// Feeds arbitrary bytes to the streaming JPEG reader as a photo file would bring them: the markers,
// the camera data turned upright, and a decode at 1/8 within a small memory limit. Every failure
// must be an answer, never a crash, a hang or memory beyond the limit.
#include "pictures/jpegreader.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    JpegReader::Header header;
    QString error;
    if (JpegReader::readHeader(file, header, error)) {
        const QByteArray upright = JpegReader::uprightExif(header.exif);
        if (!upright.isEmpty() && JpegReader::exifOrientation(upright) != 1)
            std::abort();
        std::rewind(file);
        const QImage picture = JpegReader::read(file, 8, 16 * 1024 * 1024, nullptr, error);
        if (picture.isNull() == error.isEmpty())
            std::abort();
    }
    std::fclose(file);
    return 0;
}
