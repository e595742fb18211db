#include "areashrinker.h"
#include "dibbitmap.h"
#include "jpegwriter.h"
#include "picturefit.h"
#include "thumbnailmaker.h"
#include "uniquecachefile.h"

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
#include <vector>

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
    QTest::newRow("small: icon only") << QSize(90, 60) << 800 << 2 << QSize(90, 60) << 1 << QSize() << QSize(48, 32);
    QTest::newRow("tiny: nothing") << QSize(40, 30) << 800 << 2 << QSize(40, 30) << 2 << QSize() << QSize();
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
    QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QVERIFY(name.endsWith(QStringLiteral(".TMP.jpg")));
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

QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
