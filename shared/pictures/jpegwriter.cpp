#include "pictures/jpegwriter.h"
#include "pictures/dibbitmap.h"

#include <QFile>
#include <QImage>
#include <QSysInfo>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A marker's payload has a 16-bit length that counts its own two bytes.
constexpr qsizetype largestMarker = 65533;

// Library errors jump back here instead of ending the process.
struct JumpingErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jumpOnError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JumpingErrorManager*>(info->err);
    manager->base.format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// The rows' pixels: how many, their byte layout and colour order.
struct RowFormat {
    int width;
    int height;
    int components;
    J_COLOR_SPACE colourSpace;
};

// An APP1 block written after the frame header; none when length is 0.
struct CameraData {
    const uchar* data;
    unsigned length;
};

// Kept free of objects with destructors between setjmp and longjmp.
bool compress(
    FILE* file, const RowFormat& format, int quality, uchar* const* rows, const CameraData& camera, char* error)
{
    jpeg_compress_struct info;
    JumpingErrorManager manager;
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = jumpOnError;
    if (setjmp(manager.jump)) {
        jpeg_destroy_compress(&info);
        std::snprintf(error, JMSG_LENGTH_MAX, "%s", manager.message);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(format.width);
    info.image_height = JDIMENSION(format.height);
    info.input_components = format.components;
    info.in_color_space = format.colourSpace;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Camera data comes in place of the JFIF header, as cameras write it.
    if (camera.length > 0)
        info.write_JFIF_header = FALSE;
    jpeg_start_compress(&info, TRUE);
    if (camera.length > 0)
        jpeg_write_marker(&info, JPEG_APP0 + 1, camera.data, camera.length);
    jpeg_write_scanlines(&info, const_cast<JSAMPARRAY>(rows), JDIMENSION(format.height));
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool writeRows(const RowFormat& format, int quality, uchar* const* rows, const QString& path, QString& errorText,
    const QByteArray& cameraData = QByteArray())
{
    const QByteArray localPath = QFile::encodeName(path);
    // Pictures the suite writes for a user are for that user alone, an existing file included.
    const int fd = ::open(localPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0)
        fchmod(fd, 0600);
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        errorText = QStringLiteral("Cannot open %1").arg(path);
        return false;
    }
    char error[JMSG_LENGTH_MAX] = {};
    const CameraData camera { reinterpret_cast<const uchar*>(cameraData.constData()), unsigned(cameraData.size()) };
    const bool compressed = compress(file, format, quality, rows, camera, error);
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    if (compressed && flushed && closed)
        return true;
    // A half-written picture must not pass for a finished one.
    std::remove(localPath.constData());
    errorText = compressed ? QStringLiteral("Cannot write %1").arg(path) : QString::fromLocal8Bit(error);
    return false;
}

} // namespace

bool JpegWriter::writeJpeg(const DibBitmap* picture, int quality, const QString& path, QString& errorText)
{
    errorText.clear();
    if (!picture || !picture->isValid() || quality < 0 || quality > 100 || path.isEmpty()) {
        errorText = QStringLiteral("Invalid input data");
        return false;
    }
    if (!DibBitmap::isSupportedBitCount(picture->bitCount)) {
        errorText = QStringLiteral("Invalid bitmap bit count");
        return false;
    }

    const qsizetype rowBytes = qsizetype(picture->width) * 3;
    std::vector<uchar> pixels(rowBytes * picture->height);
    std::vector<uchar*> rows(picture->height);
    for (int y = 0; y < picture->height; ++y) {
        rows[y] = pixels.data() + rowBytes * y;
        picture->rgbRow(y, rows[y]);
    }

    return writeRows({ picture->width, picture->height, 3, JCS_RGB }, quality, rows.data(), path, errorText);
}

bool JpegWriter::writeJpeg(
    const QImage& picture, int quality, const QString& path, QString& errorText, const QByteArray& cameraData)
{
    errorText.clear();
    if (picture.isNull() || quality < 0 || quality > 100 || path.isEmpty()) {
        errorText = QStringLiteral("Invalid input data");
        return false;
    }
    // 24-bit RGB and 32-bit pixels go to the library as they lie in memory (32-bit ones blue, green,
    // red, unused on this little-endian layout), without a copy.
    const bool rgb = picture.format() == QImage::Format_RGB888;
    const QImage pixels = rgb ? picture : picture.convertToFormat(QImage::Format_RGB32);
    std::vector<uchar*> rows(pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        rows[y] = const_cast<uchar*>(pixels.constScanLine(y));
    const J_COLOR_SPACE words = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    return writeRows({ pixels.width(), pixels.height(), rgb ? 3 : 4, rgb ? JCS_RGB : words }, quality, rows.data(),
        path, errorText, cameraData.size() <= largestMarker ? cameraData : QByteArray());
}
