#include "pictures/areashrinker.h"
#include "pictures/dibbitmap.h"
#include "pictures/jpegreader.h"
#include "pictures/jpegwriter.h"
#include "pictures/picturefit.h"
#include "pictures/pictureloader.h"
#include "pictures/thumbnailmaker.h"
#include "pictures/uniquecachefile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QImage photo(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(20, 90, 200));
    gradient.setColorAt(1, QColor(240, 200, 40));
    painter.fillRect(picture.rect(), gradient);
    painter.setBrush(QColor(200, 30, 30));
    painter.drawEllipse(picture.rect().adjusted(size.width() / 4, size.height() / 4, 0, 0));
    return picture;
}

// GIF with 9-bit codes only: a clear code every 254 pixels keeps the code table from growing.
QByteArray gifOf(const QImage& picture)
{
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray gif("GIF89a");
    const auto word = [&gif](int value) { gif.append(char(value & 255)).append(char(value >> 8)); };
    word(indexed.width());
    word(indexed.height());
    gif.append(char(0xF7)).append('\0').append('\0');
    for (int i = 0; i < 256; ++i) {
        const QRgb rgb = i < indexed.colorCount() ? indexed.color(i) : 0;
        gif.append(char(qRed(rgb))).append(char(qGreen(rgb))).append(char(qBlue(rgb)));
    }
    gif.append(',');
    word(0);
    word(0);
    word(indexed.width());
    word(indexed.height());
    gif.append('\0').append(char(8));
    QByteArray codes;
    quint32 bitBuffer = 0;
    int bitCount = 0;
    const auto put = [&](int code) {
        bitBuffer |= quint32(code) << bitCount;
        for (bitCount += 9; bitCount >= 8; bitCount -= 8, bitBuffer >>= 8)
            codes.append(char(bitBuffer & 255));
    };
    int run = 0;
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x, ++run) {
            if (run % 254 == 0)
                put(256);
            put(indexed.pixelIndex(x, y));
        }
    }
    put(257);
    if (bitCount > 0)
        codes.append(char(bitBuffer & 255));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    return gif.append('\0').append(';');
}

QSize sizeOf(const QString& path)
{
    QImageReader reader(path);
    return QFileInfo::exists(path) && reader.format() == "jpeg" ? reader.size() : QSize();
}

// The plain definition, pixel against pixel: every source pixel adds its weighted values to each
// target pixel it overlaps.
QImage directShrink(const QImage& source, QSize target)
{
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    const int sw = rgb.width(), sh = rgb.height(), tw = target.width(), th = target.height();
    const double fx = double(tw) / sw, fy = double(th) / sh;
    std::vector<double> sums(size_t(tw) * th * 3, 0.0);
    const auto overlaps = [](int i, double factor, int count) {
        std::vector<std::pair<int, double>> parts;
        const double from = i * factor, to = (i + 1) * factor;
        for (int t = int(from); t < count && t < to; ++t) {
            const double covered = std::min(to, t + 1.0) - std::max(from, double(t));
            if (covered > 0)
                parts.push_back({ t, covered / factor });
        }
        return parts;
    };
    for (int y = 0; y < sh; ++y) {
        for (const auto& [ty, wy] : overlaps(y, fy, th)) {
            for (int x = 0; x < sw; ++x) {
                const uchar* p = rgb.constScanLine(y) + x * 3;
                for (const auto& [tx, wx] : overlaps(x, fx, tw)) {
                    for (int c = 0; c < 3; ++c)
                        sums[(size_t(ty) * tw + tx) * 3 + c] += wx * wy * p[c];
                }
            }
        }
    }
    QImage result(target, QImage::Format_RGB888);
    const double scale = double(tw) * th / (double(sw) * sh);
    for (int y = 0; y < th; ++y)
        for (int i = 0; i < tw * 3; ++i)
            result.scanLine(y)[i] = uchar(std::min(sums[(size_t(y) * tw) * 3 + i] * scale + 0.5, 255.0));
    return result;
}

QImage randomPicture(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, random.generate() | 0xFF000000u);
    return picture;
}

DibBitmap bitmap(int width, int height, int bitCount, const QByteArray& bottomUpRows, const QByteArray& table = {})
{
    DibBitmap dib;
    dib.width = width;
    dib.height = height;
    dib.bitCount = bitCount;
    dib.bits = bottomUpRows;
    dib.colorTable = table;
    return dib;
}

QByteArray rgbRows(const DibBitmap& dib)
{
    QByteArray rows(qsizetype(dib.width) * 3 * dib.height, '\0');
    for (int y = 0; y < dib.height; ++y)
        dib.rgbRow(y, reinterpret_cast<uchar*>(rows.data()) + qsizetype(dib.width) * 3 * y);
    return rows;
}

// Camera data as cameras write it: a little-endian TIFF block with the camera's name and an
// orientation in its first directory, and a link to a second directory (the embedded preview).
QByteArray exifWith(int orientation)
{
    QByteArray tiff("II\x2A\x00\x08\x00\x00\x00", 8);
    const auto word = [&tiff](quint16 value) { tiff.append(char(value & 255)).append(char(value >> 8)); };
    const auto dword = [&](quint32 value) {
        word(quint16(value & 0xFFFF));
        word(quint16(value >> 16));
    };
    word(2);
    word(0x010F); // Make: ASCII, 8 characters after the directory
    word(2);
    dword(8);
    dword(8 + 2 + 2 * 12 + 4);
    word(0x0112); // Orientation: one SHORT in place
    word(3);
    dword(1);
    word(quint16(orientation));
    word(0);
    dword(8 + 2 + 2 * 12 + 4 + 8); // the next directory
    tiff.append("TestCam", 8);
    word(0); // an empty second directory
    dword(0);
    return QByteArray("Exif\0\0", 6) + tiff;
}

// The "Exif" payload of a JPEG file's APP1 marker, empty when it has none.
QByteArray exifOf(const QString& path)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return {};
    JpegReader::Header header;
    QString error;
    JpegReader::readHeader(file, header, error);
    std::fclose(file);
    return header.exif;
}

int modeOf(const QString& path)
{
    struct stat status { };
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Mean and largest difference of two pictures of one size, over every channel of every pixel.
QPair<double, int> differenceOf(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    qint64 sum = 0;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int i = 0; i < x.width() * 3; ++i) {
            const int d = std::abs(x.constScanLine(row)[i] - y.constScanLine(row)[i]);
            sum += d;
            largest = std::max(largest, d);
        }
    }
    return { double(sum) / (qint64(x.width()) * x.height() * 3), largest };
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fitsIntoEdge_data();
    void fitsIntoEdge();
    void preparesPicture_data();
    void preparesPicture();
    void decodesFormats_data();
    void decodesFormats();
    void averagesCoveredArea_data();
    void averagesCoveredArea();
    void rowSumsStayWithinOneOfDirectSums_data();
    void rowSumsStayWithinOneOfDirectSums();
    void widensSixteenBitPixels();
    void convertsRowsTopDown_data();
    void convertsRowsTopDown();
    void writesJpegInRightColours();
    void writesPictureInRightColours_data();
    void writesPictureInRightColours();
    void writerRefuses_data();
    void writerRefuses();
    void cutShortJpegFailsCleanly();
    void unwritableTargetFails();
    void uniqueCacheFilesNeverRepeat();
    void uniqueCacheFileFallsBackToTemporaryFolder();
    void uniqueCacheFileKeepsSuffixInFolder();
    void noWritableFolderIsAFailureNotARelativeName();
    void preparedFilesAreTheUsersAlone();
    void refusesWhatIsNoPictureFile_data();
    void refusesWhatIsNoPictureFile();
    void turnsPhotosUpright_data();
    void turnsPhotosUpright();
    void keepsCameraDataUpright();
    void preparesPhotosOverQtsDecodingLimit();
    void picksTheDecodingScale_data();
    void picksTheDecodingScale();
    void shrinkingOnLoadMatchesTheFullDecode_data();
    void shrinkingOnLoadMatchesTheFullDecode();

private:
    QString save(const QImage& picture, const QString& name, const char* format);
    QTemporaryDir m_dir;
};

QString TestPictures::save(const QImage& picture, const QString& name, const char* format)
{
    const QString path = m_dir.filePath(name);
    if (!picture.save(path, format, 95))
        qFatal("cannot save the test picture");
    return path;
}

void TestPictures::fitsIntoEdge_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("landscape") << QSize(3000, 2000) << 800 << QSize(800, 533);
    QTest::newRow("landscape thumb") << QSize(3000, 2000) << 100 << QSize(100, 66);
    QTest::newRow("portrait") << QSize(600, 800) << 100 << QSize(75, 100);
    QTest::newRow("square") << QSize(500, 500) << 48 << QSize(48, 48);
    QTest::newRow("thin upright keeps 1") << QSize(1, 500) << 48 << QSize(1, 48);
    QTest::newRow("thin across keeps 1") << QSize(500, 1) << 48 << QSize(48, 1);
    QTest::newRow("never enlarged") << QSize(40, 30) << 100 << QSize(40, 30);
}

void TestPictures::fitsIntoEdge()
{
    QFETCH(QSize, picture);
    QFETCH(int, edge);
    QFETCH(QSize, fitted);
    QCOMPARE(PictureFit::fit(picture, edge), fitted);
}

void TestPictures::preparesPicture_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("scaleTo");
    QTest::addColumn<int>("shrinkResult");
    QTest::addColumn<QSize>("reported");
    QTest::addColumn<int>("thumbnailResult");
    QTest::addColumn<QSize>("thumb"); // invalid: not written
    QTest::addColumn<QSize>("icon");
    QTest::newRow("photo") << QSize(3000, 2000) << 800 << 1 << QSize(800, 533) << 1 << QSize(100, 66) << QSize(48, 32);
    QTest::newRow("portrait fits") << QSize(600, 800) << 800 << 2 << QSize(600, 800) << 1 << QSize(75, 100)
                                   << QSize(36, 48);
    // Pictures that already fit still get side files, at their own size.
    QTest::newRow("small: thumbnail as is")
        << QSize(90, 60) << 800 << 2 << QSize(90, 60) << 1 << QSize(90, 60) << QSize(48, 32);
    QTest::newRow("tiny: both as is") << QSize(40, 30) << 800 << 2 << QSize(40, 30) << 1 << QSize(40, 30)
                                      << QSize(40, 30);
    QTest::newRow("one pixel wide") << QSize(1, 500) << 48 << 1 << QSize(1, 48) << 1 << QSize(1, 100) << QSize(1, 48);
}

void TestPictures::preparesPicture()
{
    QFETCH(QSize, source);
    QFETCH(int, scaleTo);
    QFETCH(int, shrinkResult);
    QFETCH(QSize, reported);
    QFETCH(int, thumbnailResult);
    QFETCH(QSize, thumb);
    QFETCH(QSize, icon);

    const QString sourcePath = save(photo(source), QStringLiteral("source.jpg"), "JPG");
    QTemporaryDir cache(m_dir.filePath(QStringLiteral("cacheXXXXXX")));
    const QString dest = UniqueCacheFile::create(cache.path(), QStringLiteral(".jpg"));
    const QString base = UniqueCacheFile::create(cache.path());

    ThumbnailMaker maker;
    QCOMPARE(int(maker.shrinkFileTo(sourcePath, dest, scaleTo, 97, true)), shrinkResult);
    if (shrinkResult == ThumbnailMaker::Written)
        QCOMPARE(sizeOf(dest), reported);
    QCOMPARE(int(maker.makePictureThumbnails(sourcePath, base)), thumbnailResult);
    QCOMPARE(maker.recordedSize(), reported);
    QCOMPARE(sizeOf(base + QStringLiteral(".qz_thumb")), thumb);
    QCOMPARE(sizeOf(base + QStringLiteral(".qz_icon")), icon);
}

void TestPictures::decodesFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bmp") << QStringLiteral("p.bmp") << QByteArray("BMP");
    QTest::newRow("jpeg") << QStringLiteral("p.jpeg") << QByteArray("JPG");
    QTest::newRow("gif") << QStringLiteral("p.gif") << QByteArray("GIF");
    QTest::newRow("png") << QStringLiteral("p.png") << QByteArray("PNG");
    QTest::newRow("jpeg named bmp") << QStringLiteral("q.bmp") << QByteArray("JPG");
}

void TestPictures::decodesFormats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    const QImage picture = photo(QSize(300, 200));
    QString path = m_dir.filePath(name);
    if (format == "GIF") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gifOf(picture));
    } else {
        path = save(picture, name, format.constData());
    }
    const QString dest = m_dir.filePath(name + QStringLiteral(".out"));
    ThumbnailMaker maker;
    QCOMPARE(maker.shrinkFileTo(path, dest, 100, 90, true), ThumbnailMaker::Written);
    QCOMPARE(sizeOf(dest), QSize(100, 66));
    QCOMPARE(maker.recordedSize(), QSize(100, 66));
    const QColor centre = QImage(dest).pixelColor(75, 45);
    QVERIFY2(centre.red() > 150 && centre.green() < 90, qPrintable(centre.name()));
}

void TestPictures::averagesCoveredArea_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QList<QRgb>>("expected"); // row by row

    QImage stripes(3, 1, QImage::Format_RGB32);
    stripes.setPixel(0, 0, qRgb(0, 0, 0));
    stripes.setPixel(1, 0, qRgb(255, 255, 255));
    stripes.setPixel(2, 0, qRgb(0, 0, 0));
    // Each half target takes one black pixel and half the white one: 127.5 * 2/3.
    QTest::newRow("boundary pixel split")
        << stripes << QSize(2, 1) << QList<QRgb> { qRgb(85, 85, 85), qRgb(85, 85, 85) };

    QImage halves(4, 2, QImage::Format_RGB32);
    halves.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    QTest::newRow("red and blue halves, rounded half up") << halves << QSize(1, 1) << QList<QRgb> { qRgb(128, 0, 128) };
    QTest::newRow("red and blue halves kept apart")
        << halves << QSize(2, 1) << QList<QRgb> { qRgb(255, 0, 0), qRgb(0, 0, 255) };

    QImage dot(3, 3, QImage::Format_RGB32);
    dot.fill(qRgb(0, 0, 0));
    dot.setPixel(1, 1, qRgb(255, 255, 255));
    // A quarter of the white centre in each corner: 63.75 * 4/9 = 28.3.
    QTest::newRow("centre shared by four")
        << dot << QSize(2, 2) << QList<QRgb> { qRgb(28, 28, 28), qRgb(28, 28, 28), qRgb(28, 28, 28), qRgb(28, 28, 28) };
    QTest::newRow("same size is a copy") << halves << QSize(4, 2)
                                         << QList<QRgb> { qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255),
                                                qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255),
                                                qRgb(0, 0, 255) };
}

void TestPictures::averagesCoveredArea()
{
    QFETCH(QImage, source);
    QFETCH(QSize, target);
    QFETCH(QList<QRgb>, expected);
    for (const QImage::Format format : { QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_Indexed8 }) {
        const QImage shrunk = AreaShrinker::shrink(source.convertToFormat(format), target);
        QCOMPARE(shrunk.size(), target);
        QList<QRgb> pixels;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                pixels.append(shrunk.pixel(x, y));
        QCOMPARE(pixels, expected);
    }
}

void TestPictures::rowSumsStayWithinOneOfDirectSums_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::newRow("uneven both ways") << QSize(97, 61) << QSize(13, 8);
    QTest::newRow("photo-like ratio") << QSize(640, 427) << QSize(100, 66);
    QTest::newRow("one pixel less") << QSize(50, 50) << QSize(49, 49);
    QTest::newRow("to one pixel") << QSize(300, 7) << QSize(1, 1);
    QTest::newRow("thin") << QSize(1, 500) << QSize(1, 48);
}

void TestPictures::rowSumsStayWithinOneOfDirectSums()
{
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    const QImage picture = randomPicture(source, quint32(source.width() * 7919 + source.height()));
    const QImage fast = AreaShrinker::shrink(picture, target);
    const QImage direct = directShrink(picture, target);
    int worst = 0;
    for (int y = 0; y < target.height(); ++y)
        for (int i = 0; i < target.width() * 3; ++i)
            worst = std::max(worst, std::abs(fast.constScanLine(y)[i] - direct.constScanLine(y)[i]));
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

void TestPictures::widensSixteenBitPixels()
{
    // One pixel per 5-bit value, the same value in all three channels.
    QByteArray row;
    for (int v = 0; v < 32; ++v) {
        const int pixel = (v << 10) | (v << 5) | v;
        row.append(char(pixel & 255)).append(char(pixel >> 8));
    }
    const QByteArray rgb = rgbRows(bitmap(32, 1, 16, row));
    const QList<int> expected { 0, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 136, 144, 152, 160,
        168, 176, 184, 192, 200, 208, 216, 224, 232, 240, 248, 255 };
    for (int v = 0; v < 32; ++v) {
        for (int c = 0; c < 3; ++c)
            QCOMPARE(int(uchar(rgb[v * 3 + c])), expected[v]);
    }
    // Red sits in the high bits, blue in the low ones.
    const QByteArray red = rgbRows(bitmap(1, 1, 16, QByteArray("\x00\x7C\x00\x00", 4)));
    QCOMPARE(red, QByteArray("\xFF\x00\x00", 3));
}

void TestPictures::convertsRowsTopDown_data()
{
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<QByteArray>("bottomUp");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("topDownRgb");
    // Two rows of two pixels: top row red, green; bottom row blue, white.
    const QByteArray rgb("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    QTest::newRow("24-bit, padded rows") << 24
                                         << QByteArray("\xFF\x00\x00\xFF\xFF\xFF\0\0\x00\x00\xFF\x00\xFF\x00\0\0", 16)
                                         << QByteArray() << rgb;
    QTest::newRow("32-bit, fourth byte ignored")
        << 32 << QByteArray("\xFF\x00\x00\x11\xFF\xFF\xFF\x22\x00\x00\xFF\x33\x00\xFF\x00\x44", 16) << QByteArray()
        << rgb;
    const QByteArray table("\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 16);
    QTest::newRow("8-bit through the colour table") << 8 << QByteArray("\x02\x03\0\0\x00\x01\0\0", 8) << table << rgb;
    QTest::newRow("8-bit index past the table is black")
        << 8 << QByteArray("\x02\x09\0\0\x00\x01\0\0", 8) << table
        << QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00", 12);
    QTest::newRow("4-bit") << 4 << QByteArray("\x23\0\0\0\x01\0\0\0", 8) << table << rgb;
}

void TestPictures::convertsRowsTopDown()
{
    QFETCH(int, bitCount);
    QFETCH(QByteArray, bottomUp);
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, topDownRgb);
    QCOMPARE(rgbRows(bitmap(2, 2, bitCount, bottomUp, table)), topDownRgb);
}

void TestPictures::writesJpegInRightColours()
{
    QImage rgb(16, 8, QImage::Format_RGB888);
    rgb.fill(QColor(10, 200, 30));
    const DibBitmap dib = DibBitmap::fromRgbImage(rgb);
    const QString path = m_dir.filePath(QStringLiteral("colour.jpg"));
    QString error = QStringLiteral("stale");
    QVERIFY(JpegWriter::writeJpeg(&dib, 100, path, error));
    QVERIFY(error.isEmpty());
    QCOMPARE(sizeOf(path), QSize(16, 8));
    const QColor pixel = QImage(path).pixelColor(3, 6);
    QVERIFY2(std::abs(pixel.red() - 10) <= 3 && std::abs(pixel.green() - 200) <= 3 && std::abs(pixel.blue() - 30) <= 3,
        qPrintable(pixel.name()));
}

void TestPictures::writesPictureInRightColours_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("32-bit, read in place") << QImage::Format_RGB32;
    QTest::newRow("with transparency") << QImage::Format_ARGB32;
    QTest::newRow("24-bit") << QImage::Format_RGB888;
    QTest::newRow("palette") << QImage::Format_Indexed8;
}

void TestPictures::writesPictureInRightColours()
{
    QFETCH(QImage::Format, format);
    // Four blocks of distinct colours, so a swapped channel or a flipped row shows.
    QImage blocks(32, 16, QImage::Format_RGB32);
    const QColor colours[4] = { QColor(10, 200, 30), QColor(220, 40, 90), QColor(30, 60, 240), QColor(250, 250, 20) };
    QPainter painter(&blocks);
    for (int i = 0; i < 4; ++i)
        painter.fillRect((i % 2) * 16, (i / 2) * 8, 16, 8, colours[i]);
    painter.end();
    const QString path = m_dir.filePath(QStringLiteral("picture.jpg"));
    QString error = QStringLiteral("stale");
    QVERIFY(JpegWriter::writeJpeg(blocks.convertToFormat(format), 100, path, error));
    QVERIFY(error.isEmpty());
    const QImage written(path);
    QCOMPARE(written.size(), QSize(32, 16));
    for (int i = 0; i < 4; ++i) {
        const QColor pixel = written.pixelColor((i % 2) * 16 + 8, (i / 2) * 8 + 4);
        QVERIFY2(std::abs(pixel.red() - colours[i].red()) <= 4 && std::abs(pixel.green() - colours[i].green()) <= 4
                && std::abs(pixel.blue() - colours[i].blue()) <= 4,
            qPrintable(pixel.name()));
    }
    QVERIFY(!JpegWriter::writeJpeg(QImage(), 100, path + QStringLiteral("2"), error));
    QCOMPARE(error, QStringLiteral("Invalid input data"));
    QVERIFY(!QFile::exists(path + QStringLiteral("2")));
}

void TestPictures::writerRefuses_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error"); // a regular expression

    const QString good = QStringLiteral("refused.jpg");
    QTest::newRow("no picture") << 0 << 24 << 90 << good << QStringLiteral("^Invalid input data$");
    QTest::newRow("quality too high") << 4 << 24 << 101 << good << QStringLiteral("^Invalid input data$");
    QTest::newRow("quality negative") << 4 << 24 << -1 << good << QStringLiteral("^Invalid input data$");
    QTest::newRow("empty path") << 4 << 24 << 90 << QString() << QStringLiteral("^Invalid input data$");
    QTest::newRow("bit count") << 4 << 7 << 90 << good << QStringLiteral("^Invalid bitmap bit count$");
    QTest::newRow("cannot open") << 4 << 24 << 90 << QStringLiteral("no/such/folder/x.jpg")
                                 << QStringLiteral("^Cannot open .*/no/such/folder/x\\.jpg$");
    QTest::newRow("library refuses the width") << 70000 << 24 << 90 << good << QStringLiteral("\\S");
}

void TestPictures::writerRefuses()
{
    QFETCH(int, width);
    QFETCH(int, bitCount);
    QFETCH(int, quality);
    QFETCH(QString, path);
    QFETCH(QString, error);
    const DibBitmap dib = bitmap(width, 1, bitCount, QByteArray(DibBitmap::strideFor(width, 32), '\x40'));
    const QString target = path.isEmpty() ? path : m_dir.filePath(path);
    QString errorText;
    QVERIFY(!JpegWriter::writeJpeg(width ? &dib : nullptr, quality, target, errorText));
    QVERIFY2(QRegularExpression(error).match(errorText).hasMatch(), qPrintable(errorText));
    QVERIFY(target.isEmpty() || !QFile::exists(target));
}

void TestPictures::cutShortJpegFailsCleanly()
{
    const QString whole = save(photo(QSize(400, 300)), QStringLiteral("whole.jpg"), "JPG");
    QFile file(whole);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString cut = m_dir.filePath(QStringLiteral("cut.jpg"));
    QFile cutFile(cut);
    QVERIFY(cutFile.open(QIODevice::WriteOnly));
    cutFile.write(bytes.left(bytes.size() * 2 / 3));
    cutFile.close();

    const QString dest = m_dir.filePath(QStringLiteral("fromcut.jpg"));
    ThumbnailMaker maker;
    QCOMPARE(maker.shrinkFileTo(cut, dest, 100, 97, true), ThumbnailMaker::Failed);
    QVERIFY(!QFile::exists(dest));
    QCOMPARE(maker.recordedSize(), QSize(0, 0));
    QCOMPARE(maker.shrinkFileTo(whole, dest, 100, 97, true), ThumbnailMaker::Written);
}

void TestPictures::unwritableTargetFails()
{
    const QString source = save(photo(QSize(400, 300)), QStringLiteral("fine.jpg"), "JPG");
    ThumbnailMaker maker;
    const QString base = m_dir.filePath(QStringLiteral("absent/base"));
    QCOMPARE(maker.shrinkFileTo(source, base + QStringLiteral(".jpg"), 100, 97, true), ThumbnailMaker::Failed);
    QCOMPARE(maker.recordedSize(), QSize(400, 300));
    QCOMPARE(maker.makePictureThumbnails(source, base), ThumbnailMaker::Failed);
}

void TestPictures::uniqueCacheFilesNeverRepeat()
{
    const QString folder = m_dir.filePath(QStringLiteral("unique"));
    QVERIFY(QDir().mkpath(folder));
    static const QRegularExpression shape(QStringLiteral("^QZ[A-Za-z0-9]{6}\\.TMP$"));
    QSet<QString> names;
    for (int i = 0; i < 200; ++i) {
        const QString name = UniqueCacheFile::create(folder);
        QCOMPARE(QFileInfo(name).absolutePath(), folder);
        QVERIFY2(shape.match(QFileInfo(name).fileName()).hasMatch(), qPrintable(name));
        QVERIFY(QFileInfo(name).isFile());
        names.insert(name);
    }
    QCOMPARE(names.size(), 200);
    const QString withSuffix = UniqueCacheFile::create(folder, QStringLiteral(".jpg"));
    QVERIFY2(withSuffix.endsWith(QStringLiteral(".TMP.jpg")), qPrintable(withSuffix));
    QVERIFY(QFileInfo(withSuffix).isFile());
    QVERIFY(!QFile::exists(withSuffix.chopped(4)));
}

void TestPictures::uniqueCacheFileFallsBackToTemporaryFolder()
{
    const QString name = UniqueCacheFile::create(m_dir.filePath(QStringLiteral("missing")), QStringLiteral(".jpg"));
    QVERIFY(!name.isEmpty());
    QCOMPARE(QFileInfo(name).absolutePath(), UniqueCacheFile::privateFolder());
    QVERIFY(name.endsWith(QStringLiteral(".TMP.jpg")));
    // A folder only this user can enter.
    QCOMPARE(modeOf(UniqueCacheFile::privateFolder()), 0700);
    QCOMPARE(QFileInfo(UniqueCacheFile::privateFolder()).ownerId(), getuid());
    QVERIFY(QFile::remove(name));
}

void TestPictures::uniqueCacheFileKeepsSuffixInFolder()
{
    const QString folder = m_dir.filePath(QStringLiteral("suffix"));
    QVERIFY(QDir().mkpath(folder));
    const QString name = UniqueCacheFile::create(folder, QStringLiteral(".d/../../escape"));
    QCOMPARE(QFileInfo(name).absolutePath(), folder);
    QVERIFY(name.endsWith(QStringLiteral(".TMP")));
}

void TestPictures::noWritableFolderIsAFailureNotARelativeName()
{
    QTemporaryDir current;
    const QString home = QDir::currentPath();
    const QByteArray temporary = qgetenv("TMPDIR");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QDir::setCurrent(current.path());
    qputenv("TMPDIR", QFile::encodeName(current.filePath(QStringLiteral("missing-tmp"))));
    qunsetenv("XDG_RUNTIME_DIR");
    QString error;
    const QString name
        = UniqueCacheFile::create(current.filePath(QStringLiteral("missing")), QStringLiteral(".jpg"), &error);
    const QString relative = UniqueCacheFile::create(QStringLiteral("."));
    const auto restore = [](const char* variable, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, value);
    };
    restore("TMPDIR", temporary);
    restore("XDG_RUNTIME_DIR", runtime);
    QDir::setCurrent(home);
    QCOMPARE(name, QString());
    QVERIFY2(error.contains(QStringLiteral("No folder can take")), qPrintable(error));
    QCOMPARE(relative, QString());
    QVERIFY(QDir(current.path()).isEmpty());
}

void TestPictures::preparedFilesAreTheUsersAlone()
{
    const QString folder = m_dir.filePath(QStringLiteral("modes"));
    QVERIFY(QDir().mkpath(folder));
    const QString source = save(photo(QSize(400, 300)), QStringLiteral("modes.jpg"), "JPG");
    const QString dest = UniqueCacheFile::create(folder, QStringLiteral(".jpg"));
    const QString base = UniqueCacheFile::create(folder);
    ThumbnailMaker maker;
    QCOMPARE(maker.shrinkFileTo(source, dest, 200, 97, true), ThumbnailMaker::Written);
    QCOMPARE(maker.makePictureThumbnails(source, base), ThumbnailMaker::Written);
    // A file that was there before with wider rights is closed too.
    const QString existing = folder + QStringLiteral("/existing.jpg");
    QVERIFY(writeFile(existing, "old"));
    QVERIFY(QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QCOMPARE(maker.shrinkFileTo(source, existing, 200, 97, true), ThumbnailMaker::Written);
    for (const QString& path :
        { dest, base, base + QStringLiteral(".qz_thumb"), base + QStringLiteral(".qz_icon"), existing })
        QVERIFY2(modeOf(path) == 0600, qPrintable(QStringLiteral("%1: %2").arg(path).arg(modeOf(path), 0, 8)));
}

void TestPictures::refusesWhatIsNoPictureFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("pipe") << QStringLiteral("pipe.jpg") << QStringLiteral("pipe.jpg is not a regular file");
    QTest::newRow("link to a device") << QStringLiteral("zero.jpg") << QStringLiteral("zero.jpg is not a regular file");
    QTest::newRow("folder") << QStringLiteral("folder.jpg") << QStringLiteral("folder.jpg is not a regular file");
    QTest::newRow("larger than any photo")
        << QStringLiteral("huge.jpg") << QStringLiteral("huge.jpg is too large to be prepared as a picture");
    QTest::newRow("cut short") << QStringLiteral("cut.jpg") << QStringLiteral("cut.jpg cannot be read as a picture: ");
    QTest::newRow("no picture") << QStringLiteral("text.jpg") << QStringLiteral("text.jpg is not a picture");
    QTest::newRow("missing") << QStringLiteral("missing.jpg") << QStringLiteral("Cannot open missing.jpg: ");
}

// Nothing that is not a regular file of a photo's size is read; each is refused at once with a
// reason, and nothing is written.
void TestPictures::refusesWhatIsNoPictureFile()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QByteArray local = QFile::encodeName(path);
    if (name == QStringLiteral("pipe.jpg")) {
        QVERIFY(mkfifo(local.constData(), 0600) == 0);
    } else if (name == QStringLiteral("zero.jpg")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (name == QStringLiteral("folder.jpg")) {
        QVERIFY(QDir().mkpath(path));
    } else if (name == QStringLiteral("huge.jpg")) {
        // Sparse: it takes no room on the disk.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("\xFF\xD8\xFF", 3) == 3);
        QVERIFY(file.resize(PictureLoader::largestFile + 1));
    } else if (name == QStringLiteral("cut.jpg")) {
        const QByteArray bytes = readAll(save(photo(QSize(400, 300)), QStringLiteral("whole-for-cut.jpg"), "JPG"));
        QVERIFY(writeFile(path, bytes.left(bytes.size() * 2 / 3)));
    } else if (name == QStringLiteral("text.jpg")) {
        QVERIFY(writeFile(path, "not a picture at all\n"));
    }
    const QString dest = dir.filePath(QStringLiteral("out.jpg"));
    ThumbnailMaker maker;
    QCOMPARE(maker.shrinkFileTo(path, dest, 100, 97, true), ThumbnailMaker::Failed);
    QVERIFY2(maker.errorText().startsWith(message), qPrintable(maker.errorText()));
    QVERIFY(!QFile::exists(dest));
    QCOMPARE(maker.recordedSize(), QSize(0, 0));
}

void TestPictures::turnsPhotosUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("redCorner"); // where the stored top-left corner ends, in a 3 x 3 grid
    // Stored 300 x 200 with a red top-left corner.
    QTest::newRow("1 upright") << 1 << QSize(150, 100) << QPoint(0, 0);
    QTest::newRow("2 mirrored") << 2 << QSize(150, 100) << QPoint(2, 0);
    QTest::newRow("3 upside down") << 3 << QSize(150, 100) << QPoint(2, 2);
    QTest::newRow("4 flipped") << 4 << QSize(150, 100) << QPoint(0, 2);
    QTest::newRow("5 transposed") << 5 << QSize(100, 150) << QPoint(0, 0);
    QTest::newRow("6 turned right") << 6 << QSize(100, 150) << QPoint(2, 0);
    QTest::newRow("7 transversed") << 7 << QSize(100, 150) << QPoint(2, 2);
    QTest::newRow("8 turned left") << 8 << QSize(100, 150) << QPoint(0, 2);
}

// The prepared picture, its thumbnail and the reported size are upright, as the camera meant.
void TestPictures::turnsPhotosUpright()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(QPoint, redCorner);
    QImage stored(300, 200, QImage::Format_RGB32);
    stored.fill(QColor(30, 60, 200));
    QPainter(&stored).fillRect(0, 0, 100, 66, QColor(220, 20, 20));
    const QString source = m_dir.filePath(QStringLiteral("oriented%1.jpg").arg(orientation));
    QString error;
    QVERIFY2(JpegWriter::writeJpeg(stored, 95, source, error, exifWith(orientation)), qPrintable(error));

    const QString dest = m_dir.filePath(QStringLiteral("upright%1.jpg").arg(orientation));
    const QString base = m_dir.filePath(QStringLiteral("upright%1").arg(orientation));
    ThumbnailMaker maker;
    QCOMPARE(maker.shrinkFileTo(source, dest, 150, 97, true), ThumbnailMaker::Written);
    QCOMPARE(maker.recordedSize(), size);
    QCOMPARE(maker.makePictureThumbnails(source, base), ThumbnailMaker::Written);
    for (const QString& path : { dest, base + QStringLiteral(".qz_thumb") }) {
        QImageReader reader(path);
        reader.setAutoTransform(false);
        const QImage written = reader.read();
        QCOMPARE(written.size(), path == dest ? size : PictureFit::fit(size, 100));
        for (int gx = 0; gx < 3; gx += 2) {
            for (int gy = 0; gy < 3; gy += 2) {
                const QColor pixel
                    = written.pixelColor((gx * (written.width() - 1)) / 2, (gy * (written.height() - 1)) / 2);
                const bool red = pixel.red() > 150 && pixel.blue() < 100;
                QVERIFY2(red == (QPoint(gx, gy) == redCorner),
                    qPrintable(QStringLiteral("%1,%2: %3").arg(gx).arg(gy).arg(pixel.name())));
            }
        }
    }
}

// The prepared picture keeps the camera's data, its orientation now upright and without the
// preview, which still shows the picture lying; side files carry none.
void TestPictures::keepsCameraDataUpright()
{
    const QString source = m_dir.filePath(QStringLiteral("camera.jpg"));
    QString error;
    QVERIFY(JpegWriter::writeJpeg(photo(QSize(600, 400)), 95, source, error, exifWith(6)));
    QCOMPARE(JpegReader::exifOrientation(exifOf(source)), 6);
    const QString dest = m_dir.filePath(QStringLiteral("camera-prepared.jpg"));
    const QString base = m_dir.filePath(QStringLiteral("camera-side"));
    ThumbnailMaker maker;
    QCOMPARE(maker.shrinkFileTo(source, dest, 300, 97, true), ThumbnailMaker::Written);
    QCOMPARE(maker.makePictureThumbnails(source, base), ThumbnailMaker::Written);
    const QByteArray kept = exifOf(dest);
    QVERIFY(!kept.isEmpty());
    QCOMPARE(JpegReader::exifOrientation(kept), 1);
    QVERIFY(kept.contains("TestCam"));
    QCOMPARE(kept.size(), exifWith(6).size());
    QCOMPARE(kept.mid(6 + 8 + 2 + 2 * 12, 4), QByteArray(4, '\0')); // no link to the preview
    QCOMPARE(QImageReader(dest).size(), QSize(200, 300));
    QVERIFY(exifOf(base + QStringLiteral(".qz_thumb")).isEmpty());
    // Broken camera data is left out, not trusted.
    for (const QByteArray& broken :
        { QByteArray("Exif\0\0II\x2A\0\xFF\xFF\0\0", 14), QByteArray("Exif\0\0MM", 8), exifWith(6).left(20) }) {
        QCOMPARE(JpegReader::exifOrientation(broken), 1);
        QCOMPARE(JpegReader::uprightExif(broken), QByteArray());
    }
}

// A 48-megapixel phone photo is past what Qt's readers decode by default; it is shrunk on load.
void TestPictures::preparesPhotosOverQtsDecodingLimit()
{
    QImage big(8000, 6000, QImage::Format_RGB888);
    for (int y = 0; y < big.height(); ++y)
        std::memset(big.scanLine(y), y * 255 / big.height(), big.bytesPerLine());
    const QString source = m_dir.filePath(QStringLiteral("phone.jpg"));
    QString error;
    QVERIFY2(JpegWriter::writeJpeg(big, 80, source, error), qPrintable(error));
    big = QImage();
    const QString dest = m_dir.filePath(QStringLiteral("phone-prepared.jpg"));
    ThumbnailMaker maker;
    QCOMPARE(maker.shrinkFileTo(source, dest, 800, 97, true), ThumbnailMaker::Written);
    QCOMPARE(maker.recordedSize(), QSize(800, 600));
    QCOMPARE(maker.makePictureThumbnails(source, m_dir.filePath(QStringLiteral("phone"))), ThumbnailMaker::Written);
    QFile::remove(source);
}

void TestPictures::picksTheDecodingScale_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<int>("denominator");
    QTest::newRow("photo to 800") << QSize(4000, 3000) << QSize(800, 600) << 4;
    QTest::newRow("photo to a thumbnail") << QSize(4000, 3000) << QSize(100, 75) << 8;
    QTest::newRow("just half") << QSize(1600, 1200) << QSize(800, 600) << 2;
    QTest::newRow("a pixel more than half") << QSize(1600, 1200) << QSize(801, 600) << 1;
    QTest::newRow("half one way only") << QSize(1600, 1000) << QSize(800, 600) << 1;
    QTest::newRow("full size") << QSize(4000, 3000) << QSize() << 1;
}

void TestPictures::picksTheDecodingScale()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, target);
    QFETCH(int, denominator);
    QCOMPARE(JpegReader::scaleDenominatorFor(stored, target), denominator);
}

void TestPictures::shrinkingOnLoadMatchesTheFullDecode_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("edge");
    for (const QString& kind : { QStringLiteral("photo"), QStringLiteral("grain"), QStringLiteral("edges") }) {
        QTest::addRow("%s 3000x2000 to 800", qPrintable(kind)) << kind << QSize(3000, 2000) << 800;
        QTest::addRow("%s 3000x2000 to 100", qPrintable(kind)) << kind << QSize(3000, 2000) << 100;
        QTest::addRow("%s 1999x1333 to 48", qPrintable(kind)) << kind << QSize(1999, 1333) << 48;
        QTest::addRow("%s 1000x1500 to 400", qPrintable(kind)) << kind << QSize(1000, 1500) << 400;
    }
}

// Decoding at 1/2, 1/4 or 1/8 and averaging from there gives what averaging the full decode gives:
// within 2 levels per channel on average, and no seam (the largest difference is printed).
void TestPictures::shrinkingOnLoadMatchesTheFullDecode()
{
    QFETCH(QString, kind);
    QFETCH(QSize, source);
    QFETCH(int, edge);
    QImage picture = photo(source);
    if (kind == QStringLiteral("grain")) {
        QRandomGenerator random(11);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                const int grain = int(random.bounded(41)) - 20;
                const auto c = [grain](int v) { return std::clamp(v + grain, 0, 255); };
                line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
            }
        }
    } else if (kind == QStringLiteral("edges")) {
        // Hard edges and thin lines, as of buildings and writing.
        QPainter painter(&picture);
        for (int x = 0; x < source.width(); x += 37)
            painter.fillRect(x, 0, 1 + x % 3, source.height(), Qt::black);
        for (int y = 0; y < source.height(); y += 53)
            painter.fillRect(0, y, source.width(), 2, Qt::white);
    }
    const QString path = save(picture, QStringLiteral("compare.jpg"), "JPG");
    const QSize target = PictureFit::fit(source, edge);
    PictureLoader full(path);
    QVERIFY(full.open());
    const QImage reference = AreaShrinker::shrink(full.read(), target);
    PictureLoader scaled(path);
    QVERIFY(scaled.open());
    const QImage small = scaled.read(target);
    QVERIFY(small.width() < source.width());
    const QImage onLoad = AreaShrinker::shrink(small, target);
    const auto [mean, largest] = differenceOf(reference, onLoad);
    qInfo("%s: decoded at %dx%d, mean difference %.2f, largest %d", QTest::currentDataTag(), small.width(),
        small.height(), mean, largest);
    QVERIFY2(mean <= 2.0, qPrintable(QString::number(mean)));
}

QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
