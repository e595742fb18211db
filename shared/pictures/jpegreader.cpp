/*
 * Decodes a JPEG through libjpeg in phases: readMarkers for the header and the saved APP1 markers,
 * start for the output size and colour space, and readRows to fill a QImage. Each phase holds its
 * own setjmp, so library errors, a file cut short, too many scans or a cancel make it return false
 * with a message. readHeader and read each build a fresh Decoder on the FILE at its current
 * position and destroy it on every path. A small TIFF reader finds the EXIF orientation in the
 * first directory and can rewrite it to upright.
 */
#include "pictures/jpegreader.h"

#include <QTransform>

#include <csetjmp>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// The decoder's own working memory (a progressive file keeps all its coefficients): enough for the
// largest photos of today's cameras at full size, and a bound for a file that claims more.
constexpr long decoderMemory = 768L * 1024 * 1024;
// Progressive files of real cameras have about ten scans; thousands only make the decoder spin.
constexpr int mostScans = 1000;
// Stored edges above this are refused right after the header is read.
constexpr int largestEdge = 65535;
constexpr char exifSignature[] = "Exif\0\0";
constexpr int exifSignatureLength = 6;
constexpr quint16 orientationTag = 0x0112;
constexpr quint16 shortType = 3;

// Library errors, a file cut short and a cancel all jump back to the phase that called the library.
struct ReaderErrors {
    // Must stay the first member: the library hands back a pointer to it, and that pointer is cast
    // to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct ReaderProgress {
    jpeg_progress_mgr base;
    // Null means the read cannot be cancelled.
    const std::atomic<bool>* cancel;
};

[[noreturn]] void jumpWith(j_common_ptr info, const char* message)
{
    auto* errors = reinterpret_cast<ReaderErrors*>(info->err);
    // The message is copied, truncated to the fixed buffer, and control returns to the setjmp of
    // the phase in progress, which then returns false.
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    std::longjmp(errors->jump, 1);
}

[[noreturn]] void jumpOnError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ReaderErrors*>(info->err);
    char message[JMSG_LENGTH_MAX];
    // Formats the library's own text for the failing message code.
    errors->base.format_message(info, message);
    jumpWith(info, message);
}

// Warnings of damaged data are passed over as other decoders do; a file that ends early is not.
void onMessage(j_common_ptr info, int level)
{
    // Levels 0 and above are trace messages; -1 is a warning.
    if (level >= 0)
        return;
    if (info->err->msg_code == JWRN_JPEG_EOF)
        jumpWith(info, "The file is cut short");
    // Other warnings are counted as the library's default handler would count them, but they are
    // not printed.
    ++info->err->num_warnings;
}

void onProgress(j_common_ptr info)
{
    auto* progress = reinterpret_cast<ReaderProgress*>(info->progress);
    // The library calls this periodically while it works, so a cancel is noticed during decoding
    // and not only before it.
    if (progress->cancel && progress->cancel->load())
        jumpWith(info, "Cancelled");
    // input_scan_number counts the scans read so far, and it only grows past one for multi-scan
    // files.
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > mostScans)
        jumpWith(info, "The file has too many scans");
}

// One decompression, its state kept by the caller between the phases; all of it is plain data, so a
// jump back skips no destructor.
struct Decoder {
    jpeg_decompress_struct info;
    ReaderErrors errors;
    ReaderProgress progress;
    bool created = false;
};

void prepare(Decoder& decoder, FILE* file)
{
    // The error handlers are installed before creation, because creation itself can fail through
    // error_exit.
    decoder.info.err = jpeg_std_error(&decoder.errors.base);
    decoder.errors.base.error_exit = jumpOnError;
    decoder.errors.base.emit_message = onMessage;
    decoder.errors.message[0] = '\0';
    jpeg_create_decompress(&decoder.info);
    // The flag is set only once creation has run, so destroy never tears down a struct that was
    // not created.
    decoder.created = true;
    decoder.info.mem->max_memory_to_use = decoderMemory;
    decoder.progress.base.progress_monitor = onProgress;
    // Set after creation, which clears the struct except for its error manager.
    decoder.info.progress = &decoder.progress.base;
    jpeg_stdio_src(&decoder.info, file);
}

void destroy(Decoder& decoder)
{
    if (decoder.created)
        jpeg_destroy_decompress(&decoder.info);
    decoder.created = false;
}

bool readMarkers(Decoder& decoder, FILE* file)
{
    if (setjmp(decoder.errors.jump))
        return false;
    prepare(decoder, file);
    // APP1 markers are kept in full, up to the largest length a marker can declare, so that
    // readHeader can look for the EXIF block among them.
    jpeg_save_markers(&decoder.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&decoder.info, TRUE);
    // Only the header has been read at this point, so an oversized picture is refused before any
    // pixel is decoded.
    if (decoder.info.image_width > largestEdge || decoder.info.image_height > largestEdge)
        jumpWith(reinterpret_cast<j_common_ptr>(&decoder.info), "The picture is too large");
    return true;
}

bool isCmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

bool start(Decoder& decoder, FILE* file, int denominator, qint64 byteLimit)
{
    if (setjmp(decoder.errors.jump))
        return false;
    prepare(decoder, file);
    // The header is read again on a fresh decoder, so the file must be positioned at the start of
    // the JPEG once more.
    jpeg_read_header(&decoder.info, TRUE);
    // CMYK and YCCK files are decoded as CMYK and turned into RGB by cmykToRgb; every other colour
    // space is asked for as RGB.
    decoder.info.out_color_space = isCmyk(decoder.info.jpeg_color_space) ? JCS_CMYK : JCS_RGB;
    decoder.info.scale_num = 1;
    decoder.info.scale_denom = unsigned(denominator);
    // Gives the scaled output size, so the byte limit is checked before any buffer is made: 6000 x
    // 4000 at denominator 4 becomes 1500 x 1000, which is 4,500,000 bytes of RGB.
    jpeg_calc_output_dimensions(&decoder.info);
    if (qint64(decoder.info.output_width) * decoder.info.output_height * 3 > byteLimit)
        jumpWith(reinterpret_cast<j_common_ptr>(&decoder.info), "The picture is too large to prepare");
    jpeg_start_decompress(&decoder.info);
    return true;
}

// Adobe's CMYK files store the inks inverted: full ink is 0.
void cmykToRgb(const uchar* cmyk, uchar* rgb, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        // Without the Adobe marker a stored value is the ink, so 255 minus it is the light left;
        // with the marker the stored value already is that light. Each channel is the light of its
        // ink times the light of black, over 255: no ink and no black give 255 * 255 / 255 = 255.
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted ? cmyk[c] : 255 - cmyk[c];
            rgb[c] = uchar(ink * k / 255);
        }
    }
}

bool readRows(Decoder& decoder, uchar* pixels, qsizetype stride, uchar* cmykRow)
{
    if (setjmp(decoder.errors.jump))
        return false;
    jpeg_decompress_struct& info = decoder.info;
    while (info.output_scanline < info.output_height) {
        // output_scanline is the next row the library will deliver, so it indexes the picture's
        // rows directly. The stride is the QImage's bytes per line, not width * 3.
        uchar* row = pixels + stride * info.output_scanline;
        // CMYK rows are four bytes per pixel, so they go to the scratch row first and are then
        // converted into the picture row.
        JSAMPROW target = cmykRow ? cmykRow : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (cmykRow)
            cmykToRgb(cmykRow, row, int(info.output_width), info.saw_Adobe_marker);
    }
    // Finishing reads the rest of the data up to the end marker; an error raised there also
    // returns false.
    jpeg_finish_decompress(&info);
    return true;
}

// Reads the numbers of a TIFF structure in its own byte order, never past its end.
class TiffView {
public:
    // data() detaches the array from any shared copy, so writes reach only this caller's bytes.
    explicit TiffView(QByteArray& tiff)
        : m_data(reinterpret_cast<uchar*>(tiff.data()))
        , m_size(tiff.size())
        , m_bigEndian(tiff.startsWith("MM"))
    {
    }
    bool isValid() const
    {
        // The first eight bytes hold the byte-order mark, the number 42 and the first directory's
        // offset. The length check comes first, so the reads stay in bounds.
        return m_size >= 8 && (m_bigEndian || (m_data[0] == 'I' && m_data[1] == 'I')) && read16(2) == 42;
    }
    // read16 and read32 check no bounds themselves; callers check with fits first.
    bool fits(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at + length <= m_size; }
    quint16 read16(qint64 at) const
    {
        return m_bigEndian ? quint16(m_data[at] << 8 | m_data[at + 1]) : quint16(m_data[at + 1] << 8 | m_data[at]);
    }
    quint32 read32(qint64 at) const
    {
        // In big-endian order the first half is the high one, so bytes 00 00 00 08 give 8.
        return m_bigEndian ? quint32(read16(at)) << 16 | read16(at + 2) : quint32(read16(at + 2)) << 16 | read16(at);
    }
    void write16(qint64 at, quint16 value)
    {
        m_data[at + (m_bigEndian ? 0 : 1)] = uchar(value >> 8);
        m_data[at + (m_bigEndian ? 1 : 0)] = uchar(value & 0xFF);
    }
    void write32(qint64 at, quint32 value)
    {
        write16(at + (m_bigEndian ? 0 : 2), quint16(value >> 16));
        write16(at + (m_bigEndian ? 2 : 0), quint16(value & 0xFFFF));
    }

private:
    uchar* m_data;
    qint64 m_size;
    bool m_bigEndian;
};

// Where the first directory's entries and its link to the next directory lie; -1 when it is broken.
struct FirstDirectory {
    qint64 entries = -1;
    int count = 0;
    qint64 next = -1;
};

FirstDirectory firstDirectoryOf(const TiffView& tiff)
{
    if (!tiff.isValid())
        return {};
    // Example: a first directory at offset 8 with 3 entries has its entries at 10 and its next
    // link at 46, and needs 50 bytes in all.
    const qint64 at = tiff.read32(4);
    if (!tiff.fits(at, 2))
        return {};
    const int count = tiff.read16(at);
    // Each entry is 12 bytes, and the 4-byte link to the next directory follows them.
    if (!tiff.fits(at + 2, qint64(count) * 12 + 4))
        return {};
    return { at + 2, count, at + 2 + qint64(count) * 12 };
}

// The entry offset of the orientation tag, or -1.
qint64 orientationEntry(const TiffView& tiff, const FirstDirectory& directory)
{
    for (int i = 0; i < directory.count; ++i) {
        const qint64 entry = directory.entries + qint64(i) * 12;
        // An entry is a tag (2 bytes), a type (2), a count (4) and a value (4). A SHORT value sits
        // in the first two bytes of the value field, which is read at entry + 8.
        if (tiff.read16(entry) == orientationTag && tiff.read16(entry + 2) == shortType && tiff.read32(entry + 4) >= 1)
            return entry;
    }
    return -1;
}

QByteArray tiffOf(const QByteArray& exif)
{
    // At least one byte must follow the signature.
    if (exif.size() <= exifSignatureLength || std::memcmp(exif.constData(), exifSignature, exifSignatureLength) != 0)
        return {};
    return exif.mid(exifSignatureLength);
}

} // namespace

bool JpegReader::looksLikeJpeg(const QByteArray& firstBytes) { return firstBytes.startsWith("\xFF\xD8\xFF"); }

bool JpegReader::readHeader(FILE* file, Header& header, QString& errorText)
{
    Decoder decoder;
    if (!readMarkers(decoder, file)) {
        errorText = QString::fromLocal8Bit(decoder.errors.message);
        destroy(decoder);
        return false;
    }
    header.storedSize = QSize(int(decoder.info.image_width), int(decoder.info.image_height));
    header.exif.clear();
    // The first APP1 block that carries the Exif signature is kept; other APP1 blocks are passed
    // over.
    for (jpeg_saved_marker_ptr marker = decoder.info.marker_list; marker; marker = marker->next) {
        const QByteArray data(reinterpret_cast<const char*>(marker->data), qsizetype(marker->data_length));
        if (marker->marker == JPEG_APP0 + 1 && !tiffOf(data).isEmpty()) {
            header.exif = data;
            break;
        }
    }
    header.orientation = exifOrientation(header.exif);
    destroy(decoder);
    return true;
}

int JpegReader::scaleDenominatorFor(QSize storedSize, QSize atLeast)
{
    if (atLeast.isEmpty())
        return 1;
    for (const int denominator : { 8, 4, 2 }) {
        // The largest denominator is tried first. For 4000 x 3000 with atLeast 800 x 600, 8 fails
        // (6400 > 4000) and 4 is returned (3200 and 2400 fit). The products are taken in 64 bits.
        if (qint64(storedSize.width()) >= qint64(atLeast.width()) * denominator
            && qint64(storedSize.height()) >= qint64(atLeast.height()) * denominator)
            return denominator;
    }
    return 1;
}

QImage JpegReader::read(
    FILE* file, int denominator, qint64 byteLimit, const std::atomic<bool>* cancel, QString& errorText)
{
    Decoder decoder;
    decoder.progress.cancel = cancel;
    if (!start(decoder, file, denominator, byteLimit)) {
        errorText = QString::fromLocal8Bit(decoder.errors.message);
        destroy(decoder);
        return {};
    }
    const int width = int(decoder.info.output_width);
    const int height = int(decoder.info.output_height);
    QImage picture(width, height, QImage::Format_RGB888);
    // Only CMYK output needs a scratch row, at four bytes per pixel. For RGB it stays empty, and
    // readRows writes straight into the picture.
    std::vector<uchar> cmykRow(decoder.info.out_color_space == JCS_CMYK ? size_t(width) * 4 : 0);
    // A null QImage means the allocation failed, and then no row is read.
    const bool decoded = !picture.isNull()
        && readRows(decoder, picture.bits(), picture.bytesPerLine(), cmykRow.empty() ? nullptr : cmykRow.data());
    if (!decoded)
        errorText
            = picture.isNull() ? QStringLiteral("Not enough memory") : QString::fromLocal8Bit(decoder.errors.message);
    destroy(decoder);
    return decoded ? picture : QImage();
}

int JpegReader::exifOrientation(const QByteArray& exif)
{
    QByteArray tiff = tiffOf(exif);
    const TiffView view(tiff);
    const qint64 entry = orientationEntry(view, firstDirectoryOf(view));
    if (entry < 0)
        return 1;
    const int orientation = view.read16(entry + 8);
    // Values outside the eight defined orientations are read as upright.
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

QByteArray JpegReader::uprightExif(const QByteArray& exif)
{
    QByteArray tiff = tiffOf(exif);
    TiffView view(tiff);
    const FirstDirectory directory = firstDirectoryOf(view);
    if (directory.entries < 0)
        return {};
    const qint64 entry = orientationEntry(view, directory);
    // When the tag is absent, the data is left as it is, which already means upright.
    if (entry >= 0)
        view.write16(entry + 8, 1);
    // Zeroing the next-directory link ends the chain after the first directory, so readers no
    // longer find the directories that followed it, the embedded preview among them.
    view.write32(directory.next, 0);
    // The signature that tiffOf stripped is put back in front.
    return QByteArray(exifSignature, exifSignatureLength) + tiff;
}

QImage JpegReader::upright(const QImage& picture, int orientation)
{
    switch (orientation) {
    case 2:
        return picture.mirrored(true, false);
    case 3:
        // Both flips together make a half turn.
        return picture.mirrored(true, true);
    case 4:
        return picture.mirrored(false, true);
    case 5:
        // A positive angle in Qt turns clockwise on screen, so this is a quarter turn clockwise
        // followed by a left-right flip, which mirrors the picture across its main diagonal.
        return picture.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return picture.transformed(QTransform().rotate(90));
    case 7:
        return picture.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return picture.transformed(QTransform().rotate(270));
    default:
        return picture;
    }
}

bool JpegReader::swapsEdges(int orientation) { return orientation >= 5 && orientation <= 8; }
