// 50 photos of 12 megapixels prepared by 50 item details controls at once (shrunk to 800 at quality
// 97, thumbnail and icon side files), against ImageMagick's convert making the same three files
// photo after photo, in the same run. The controls share the one image slot, so their peak memory
// should not grow with their number: it is measured at 10 and at 50 controls, each count in a
// process of its own.
#include "controls/controlnotice.h"
#include "sharefileui.h"
#include "ui/controlhost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

// Number of photo files, the larger control count and the number of convert runs.
constexpr int photoCount = 50;
constexpr int fewControls = 10;
// 4000 × 3000 is the 12 megapixels of each photo.
const QSize photoSize(4000, 3000);

// Fills the picture with a gradient, 500 random ellipses and per-pixel grain. The fixed seed makes
// every run draw the same photo.
QImage samplePhoto()
{
    QImage picture(photoSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, photoSize.height());
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(0.6, QColor(230, 200, 150));
    sky.setColorAt(1, QColor(60, 110, 40));
    painter.fillRect(picture.rect(), sky);
    QRandomGenerator random(7);
    for (int i = 0; i < 500; ++i) {
        // ORing in 0xFF000000 makes each colour fully opaque.
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(random.bounded(photoSize.width()), random.bounded(photoSize.height())),
            random.bounded(10, 160), random.bounded(10, 160));
    }
    // The painter is ended before the pixels are changed directly through scanLine.
    painter.end();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // bounded(17) gives 0 to 16, so grain ranges from -8 to 8 and each channel is clamped
            // to 0..255; for example, a red of 250 with a grain of +8 becomes 255.
            const int grain = int(random.bounded(17)) - 8;
            const auto channel = [grain](int v) { return std::clamp(v + grain, 0, 255); };
            line[x] = qRgb(channel(qRed(line[x])), channel(qGreen(line[x])), channel(qBlue(line[x])));
        }
    }
    return picture;
}

QString photoPath(const QString& folder, int index)
{
    return QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(index));
}

// Returns ru_maxrss, which Linux reports in kilobytes. With RUSAGE_CHILDREN it covers only
// children that have already been waited for. The zeroed struct makes the result 0 if getrusage
// fails.
long peakKilobytes(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// Counts the items that report ready.
class ReadyCounter : public QObject {
public:
    // Counts Ready preparation notices. expected must be set before the loop runs, and the loop
    // quits on the notice that brings ready up to exactly expected.
    int ready = 0;
    int expected = 0;
    QEventLoop loop;

protected:
    // Events that are not control notices go to the base class. Every notice is consumed, whether
    // or not it is a Ready notice.
    bool event(QEvent* event) override
    {
        const ControlNotice* notice = ControlNotice::from(event);
        if (!notice)
            return QObject::event(event);
        if (notice->id() == ControlNotice::PrepareNotice && notice->preparation() == ControlNotice::Preparation::Ready
            && ++ready == expected)
            loop.quit();
        return true;
    }
};

// The child: `controls` controls, one photo each, opened together; prints "milliseconds kilobytes".
int prepareWithControls(int controls, const QString& photos, const QString& cache)
{
    // Every control gets the counter as its parent window, which is how their notices reach its
    // event().
    ReadyCounter counter;
    counter.expected = controls;
    // The controls stay alive until this function returns, after the loop has ended.
    std::vector<std::unique_ptr<ShareFileUI>> items;
    for (int i = 0; i < controls; ++i) {
        auto item = std::make_unique<ShareFileUI>();
        // Each control reads and saves to the same photo path, photo0.jpg to
        // photo<controls-1>.jpg.
        item->setURL(photoPath(photos, i));
        item->setSavePath(photoPath(photos, i));
        item->setFolderCache(cache);
        // 800 matches the 800x800 that convert is given.
        item->setScaleToSize(800);
        item->setParentWindow(&counter);
        items.push_back(std::move(item));
    }
    // Started after all controls are set up, so only the opening and preparation are timed.
    QElapsedTimer timer;
    timer.start();
    for (auto& item : items)
        item->OpenURL();
    counter.loop.exec();
    // Writes the line that runChild parses, for example "1234 567890"; the peak counts this
    // process alone.
    QTextStream(stdout) << timer.elapsed() << ' ' << peakKilobytes(RUSAGE_SELF) << '\n';
    return 0;
}

struct Measure {
    // -1 marks a failed measurement; a default-constructed Measure is one.
    double milliseconds = -1;
    long kilobytes = 0;
};

// Starts this binary with the five arguments main checks for and waits with no timeout. A failed
// start, a nonzero exit, or output that does not split into exactly two fields gives the -1
// Measure; trimmed removes the trailing newline from the kilobytes.
Measure runChild(int controls, const QString& photos, const QString& cache)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--controls"), QString::number(controls), photos, cache });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
    return fields.size() == 2 ? Measure { fields[0].toDouble(), fields[1].trimmed().toLong() } : Measure {};
}

QString imageMagickConvert()
{
    // Tries the names in order and takes the first one whose -version output mentions ImageMagick.
    // Each probe may take up to 10 s, and the result is empty if no name passes.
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

// The same three files per photo, one convert run (one decode) per photo, photo after photo.
Measure imageMagick(const QString& convert, const QString& photos, const QString& out)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < photoCount; ++i) {
        const QString base = QDir(out).filePath(QString::number(i));
        QProcess process;
        // Decodes each photo once. The first clone is scaled to 800 at quality 97, the second to a
        // 100 thumbnail, and the original to a 48 icon, each then written. The "jpg:" prefix makes
        // convert write JPEG whatever the file name.
        process.start(convert,
            { photoPath(photos, i), QStringLiteral("("), QStringLiteral("+clone"), QStringLiteral("-scale"),
                QStringLiteral("800x800"), QStringLiteral("-quality"), QStringLiteral("97"), QStringLiteral("-write"),
                QStringLiteral("jpg:") + base + QStringLiteral("_800"), QStringLiteral("+delete"), QStringLiteral(")"),
                QStringLiteral("("), QStringLiteral("+clone"), QStringLiteral("-scale"), QStringLiteral("100x100"),
                QStringLiteral("-quality"), QStringLiteral("100"), QStringLiteral("-write"),
                QStringLiteral("jpg:") + base + QStringLiteral("_thumb"), QStringLiteral("+delete"),
                QStringLiteral(")"), QStringLiteral("-scale"), QStringLiteral("48x48"), QStringLiteral("-quality"),
                QStringLiteral("100"), QStringLiteral("jpg:") + base + QStringLiteral("_icon") });
        // Any failed run makes the whole measurement -1, and main then skips the comparison.
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            return {};
    }
    // The children counted by RUSAGE_CHILDREN also include the -version probes, since they too
    // were waited for.
    return { double(timer.elapsed()), peakKilobytes(RUSAGE_CHILDREN) };
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before QApplication is created. Children started by runChild inherit it through the
    // environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Child mode, entered only with exactly these five arguments.
    if (arguments.size() == 5 && arguments[1] == QStringLiteral("--controls"))
        return prepareWithControls(arguments[2].toInt(), arguments[3], arguments[4]);

    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString photos = dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(photos);
    // One photo is encoded at quality 92; the other 49 are byte-for-byte copies of it.
    if (!samplePhoto().save(photoPath(photos, 0), "JPG", 92)) {
        out << "bench_itemsheet_pictures: cannot write the sample photo\n";
        return 1;
    }
    for (int i = 1; i < photoCount; ++i)
        QFile::copy(photoPath(photos, 0), photoPath(photos, i));

    // ImageMagick first: the children's peak memory is read once it has run.
    const QString convert = imageMagickConvert();
    Measure magick;
    if (!convert.isEmpty()) {
        QDir().mkpath(dir.filePath(QStringLiteral("magick")));
        magick = imageMagick(convert, photos, dir.filePath(QStringLiteral("magick")));
    }

    Measure measures[2];
    const int counts[2] = { fewControls, photoCount };
    for (int i = 0; i < 2; ++i) {
        // Each control count gets its own cache folder, cache10 or cache50.
        const QString cache = dir.filePath(QStringLiteral("cache%1").arg(counts[i]));
        QDir().mkpath(cache);
        measures[i] = runChild(counts[i], photos, cache);
        if (measures[i].milliseconds < 0) {
            out << "bench_itemsheet_pictures: preparing with " << counts[i] << " controls failed\n";
            return 1;
        }
        // %1 is used twice because each control prepares one photo.
        out << QStringLiteral("%1 controls, %1 photos of 12 MP: %2 ms, peak memory %3 MB\n")
                   .arg(counts[i])
                   .arg(measures[i].milliseconds, 0, 'f', 0)
                   .arg(measures[i].kilobytes / 1024.0, 0, 'f', 1);
    }
    // A value of 1 means 50 controls peaked no higher than 10 did.
    out << QStringLiteral("peak memory 50 controls / 10 controls: %1 (goal: flat, about 1)\n")
               .arg(double(measures[1].kilobytes) / measures[0].kilobytes, 0, 'f', 2);
    if (magick.milliseconds < 0) {
        out << "ImageMagick convert not installed or failed: comparison skipped\n";
        return 0;
    }
    out << QStringLiteral("ImageMagick convert, the same three files for 50 photos one after another: %1 ms, "
                          "peak memory %2 MB\n")
               .arg(magick.milliseconds, 0, 'f', 0)
               .arg(magick.kilobytes / 1024.0, 0, 'f', 1);
    // Compares the 50-control time with convert's 50 runs; below 1 means faster than ImageMagick.
    out << QStringLiteral("time ours/ImageMagick ratio %1 (goal <= 0.5)\n")
               .arg(measures[1].milliseconds / magick.milliseconds, 0, 'f', 2);
    return 0;
}
