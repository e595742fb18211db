// Preparing a 3000 x 2000 photo for upload (shrunk to 800 at quality 97, thumbnail and icon side files),
// against ImageMagick's convert -scale making the same three files and vipsthumbnail making the
// 800-pixel one, in the same run. A tool that is not installed is skipped with a note.
#include "pictures/thumbnailmaker.h"
#include "pictures/uniquecachefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// With 7 rounds, the median is the sorted entry at index 3.
constexpr int rounds = 7;

// A photo-like picture: soft gradients, shapes and grain, so the decoder has real work to do.
QImage samplePhoto()
{
    // A 3000 x 2000 picture is painted with a vertical gradient, 400 random ellipses and per-pixel
    // grain.
    QImage picture(3000, 2000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 2000);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(0.6, QColor(230, 200, 150));
    sky.setColorAt(1, QColor(60, 110, 40));
    painter.fillRect(picture.rect(), sky);
    // The fixed seed gives the same picture on every run.
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i) {
        // ORing in 0xFF000000 makes each random colour fully opaque.
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
        painter.setPen(Qt::NoPen);
        // bounded(10, 120) excludes its upper end, so the radii run from 10 to 119.
        painter.drawEllipse(
            QPoint(random.bounded(3000), random.bounded(2000)), random.bounded(10, 120), random.bounded(10, 120));
    }
    // The painter is ended before the scan lines are written directly.
    painter.end();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // bounded(17) gives 0 to 16, so the grain is -8 to +8.
            const int grain = int(random.bounded(17)) - 8;
            // Channels are clamped to 0 to 255, so 250 plus 8 stays at 255.
            const auto channel = [grain](int v) { return std::clamp(v + grain, 0, 255); };
            line[x] = qRgb(channel(qRed(line[x])), channel(qGreen(line[x])), channel(qBlue(line[x])));
        }
    }
    return picture;
}

// Returns -1 as soon as any round fails. Otherwise it returns the middle of the sorted round
// times.
double medianMs(const std::function<bool()>& work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        if (!work())
            return -1;
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The result is true only when the process ends within two minutes, exits normally, and
    // returns code 0.
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A "convert" earlier in the path may be something else; ImageMagick's own names come first.
QString imageMagickConvert()
{
    // Each candidate found on the path must print "ImageMagick" in its -version output within ten
    // seconds. If none does, an empty string is returned.
    for (const char* name : { "convert-im6.q16", "magick", "convert" }) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (program.isEmpty())
            continue;
        QProcess process;
        process.start(program, { QStringLiteral("-version") });
        if (process.waitForFinished(10000) && process.readAllStandardOutput().contains("ImageMagick"))
            return program;
    }
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("photo.jpg"));
    // The source photo is written as a JPEG at quality 92.
    if (!samplePhoto().save(source, "JPG", 92)) {
        out << "bench_pictures: cannot write the sample photo\n";
        return 1;
    }

    // Every round creates fresh, unique output names, so no round writes over another's files.
    // Both the shrink and the thumbnails must report Written.
    const double oursMs = medianMs([&] {
        ThumbnailMaker maker;
        const QString dest = UniqueCacheFile::create(dir.path(), QStringLiteral(".jpg"));
        const QString base = UniqueCacheFile::create(dir.path());
        return maker.shrinkFileTo(source, dest, 800, 97, true) == ThumbnailMaker::Written
            && maker.makePictureThumbnails(source, base) == ThumbnailMaker::Written;
    });
    if (oursMs < 0) {
        out << "bench_pictures: preparing the photo failed\n";
        return 1;
    }
    out << QStringLiteral("3000x2000 photo, shrink to 800 (q97) + thumbnail + icon: ours %1 ms\n")
               .arg(oursMs, 0, 'f', 1);

    // An empty result means no ImageMagick program was found, and the comparison is skipped.
    const QString convert = imageMagickConvert();
    if (convert.isEmpty()) {
        out << "ImageMagick convert not installed: comparison skipped\n";
    } else {
        // One convert run, one decode, three files: the fairest match for our single decode.
        const QStringList arguments { source, QStringLiteral("("), QStringLiteral("+clone"), QStringLiteral("-scale"),
            QStringLiteral("800x800"), QStringLiteral("-quality"), QStringLiteral("97"), QStringLiteral("-write"),
            QStringLiteral("jpg:") + dir.filePath(QStringLiteral("im_800")), QStringLiteral("+delete"),
            QStringLiteral(")"), QStringLiteral("("), QStringLiteral("+clone"), QStringLiteral("-scale"),
            QStringLiteral("100x100"), QStringLiteral("-quality"), QStringLiteral("100"), QStringLiteral("-write"),
            QStringLiteral("jpg:") + dir.filePath(QStringLiteral("im_thumb")), QStringLiteral("+delete"),
            QStringLiteral(")"), QStringLiteral("-scale"), QStringLiteral("48x48"), QStringLiteral("-quality"),
            QStringLiteral("100"), QStringLiteral("jpg:") + dir.filePath(QStringLiteral("im_icon")) };
        // Each round starts a new convert process, so every time includes process start-up and a
        // full decode.
        const double magickMs = medianMs([&] { return run(convert, arguments); });
        if (magickMs < 0)
            out << "ImageMagick convert failed: comparison skipped\n";
        else
            out << QStringLiteral("ImageMagick convert -scale, same three files: %1 ms; ours/ImageMagick ratio %2\n")
                       .arg(magickMs, 0, 'f', 1)
                       .arg(oursMs / magickMs, 0, 'f', 2);
    }

    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty()) {
        out << "vipsthumbnail not installed: comparison skipped\n";
    } else {
        // The [Q=97] suffix on the output name sets the JPEG quality in vips, matching the 97 used
        // on our side.
        const QStringList arguments { source, QStringLiteral("-s"), QStringLiteral("800x800"), QStringLiteral("-o"),
            dir.filePath(QStringLiteral("vips_800.jpg[Q=97]")) };
        const double vipsMs = medianMs([&] { return run(vips, arguments); });
        if (vipsMs < 0)
            out << "vipsthumbnail failed: comparison skipped\n";
        else
            out << QStringLiteral("vipsthumbnail, the 800-pixel file only: %1 ms; ours/vips ratio %2\n")
                       .arg(vipsMs, 0, 'f', 1)
                       .arg(oursMs / vipsMs, 0, 'f', 2);
    }
    // The program returns 0 even when a comparison was skipped or failed. Only a failure of our
    // own preparation returns 1.
    return 0;
}
