// The capture tool on a 1920x1080 X screen, each against a baseline timed in the same run:
//  - start until the frozen full-screen window is mapped: `screentake` against `flameshot gui`, both
//    started as processes and watched through the X server's map notices on the root window;
//  - capture to JPEG of the whole 1920x1080 area: screentake's own path (the X server's picture of
//    every screen, the rectangle cut out, the quality 100 JPEG written), called in this process,
//    against ImageMagick's `import -window root` followed by `convert -quality 100`.
// bench_screentake (bench_screentake.sh) gives it its own Xvfb screen of that size.
#include "handover/capturefile.h"
#include "shapes/captureshape.h"
#include "shapes/shapechoice.h"
#include "snapshot/x11screensnapshot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <poll.h>
#include <vector>

namespace {

constexpr int startRuns = 9;
constexpr int captureRuns = 9;
constexpr int shownTimeoutMs = 30000;
const QSize screenSize(1920, 1080);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double elapsedMs(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Something like a desktop for the pictures: soft gradients under a fine grain, so the JPEG encoder
// has real work, the same for every contestant.
class DesktopWindow : public QWidget {
public:
    DesktopWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
        , m_picture(screenSize, QImage::Format_RGB32)
    {
        QRandomGenerator noise(7);
        for (int y = 0; y < m_picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
            for (int x = 0; x < m_picture.width(); ++x) {
                const int grain = int(noise.bounded(24));
                line[x] = qRgb((x / 8 + grain) % 256, (y / 5 + grain) % 256, ((x + y) / 12 + grain) % 256);
            }
        }
        setGeometry(QRect(QPoint(0, 0), screenSize));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_picture); }

private:
    QImage m_picture;
};

// Watches the root window for a newly mapped top-level window covering the whole screen.
class MapWatch {
public:
    MapWatch()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool isValid() const { return m_root != nullptr; }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            free(event);
    }

    // True once a full-screen window is mapped, false when `timer` passes `timeoutMs` first.
    bool waitForFullScreenMap(const QElapsedTimer& timer, int timeoutMs)
    {
        pollfd watched { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        while (timer.elapsed() < timeoutMs) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool covers = (event->response_type & 0x7f) == XCB_MAP_NOTIFY
                    && coversScreen(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
                free(event);
                if (covers)
                    return true;
            }
            poll(&watched, 1, 50);
        }
        return false;
    }

private:
    bool coversScreen(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        const bool covers
            = geometry && geometry->width >= m_root->width_in_pixels && geometry->height >= m_root->height_in_pixels;
        free(geometry);
        return covers;
    }

    xcb_connection_t* m_connection;
    xcb_screen_t* m_root = nullptr;
};

struct Contestant {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

// Milliseconds from the start until the full-screen window is mapped; the program is stopped after.
std::optional<double> timeToShown(const Contestant& contestant, MapWatch& watch)
{
    watch.drain();
    QProcess process;
    process.setProcessEnvironment(contestant.environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(contestant.program, contestant.arguments);
    const bool shown = process.waitForStarted() && watch.waitForFullScreenMap(timer, shownTimeoutMs);
    const double ms = elapsedMs(timer);
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
    // The desktop window redraws what the closed window covered before the next start.
    QTest::qWait(150);
    return shown ? std::optional<double>(ms) : std::nullopt;
}

// screentake's grab-and-save path, as its window runs it for a selection of the whole screen.
std::optional<double> screentakeCaptureMs(const QString& folder, qint64& bytes)
{
    QElapsedTimer timer;
    timer.start();
    QImage frozen;
    X11ScreenSnapshot snapshot;
    QObject::connect(
        &snapshot, &ScreenSnapshot::taken, [&frozen](const QImage& picture, const QRect&) { frozen = picture; });
    snapshot.take();
    const std::unique_ptr<CaptureShape> shape = ShapeChoice::fromName(QString());
    // The cut starts one pixel in from the pressed corner.
    shape->setStart(QPoint(-1, -1));
    shape->setEnd(QPoint(screenSize.width() - 1, screenSize.height() - 1));
    const QImage area = shape->cutOut(frozen);
    QString error;
    const QString path = CaptureFile::save(area, folder, error);
    const double ms = elapsedMs(timer);
    if (path.isEmpty() || area.size() != screenSize)
        return std::nullopt;
    bytes = QFileInfo(path).size();
    QFile::remove(path);
    return ms;
}

bool runQuietly(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// ImageMagick: the root window to a file, then that file to a quality 100 JPEG.
std::optional<double> imageMagickCaptureMs(
    const QString& import, const QString& convert, const QString& folder, qint64& bytes)
{
    const QString raw = folder + QStringLiteral("/root.ppm");
    const QString jpeg = folder + QStringLiteral("/root.jpg");
    QElapsedTimer timer;
    timer.start();
    const bool done = runQuietly(import, { QStringLiteral("-window"), QStringLiteral("root"), raw })
        && runQuietly(convert, { raw, QStringLiteral("-quality"), QStringLiteral("100"), jpeg });
    const double ms = elapsedMs(timer);
    bytes = QFileInfo(jpeg).size();
    QFile::remove(raw);
    QFile::remove(jpeg);
    return done ? std::optional<double>(ms) : std::nullopt;
}

QString ratioText(double measured, double baseline) { return QString::number(measured / baseline, 'f', 2); }

void benchStart(QTextStream& out, const QString& binFolder)
{
    MapWatch watch;
    if (!watch.isValid()) {
        out << "screentake: no X display to watch\n";
        return;
    }
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Flameshot reads its settings from here, never the user's; no welcome message, no update check.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QDir().mkpath(config.filePath(QStringLiteral("flameshot")));
    QFile settings(config.filePath(QStringLiteral("flameshot/flameshot.ini")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[General]\nshowStartupLaunchMessage=false\ncheckForUpdates=false\nshowHelp=false\n"
                       "showDesktopNotification=false\n");
    settings.close();

    const Contestant screentake { binFolder + QStringLiteral("/screentake"), {}, environment };
    const QString flameshotPath = QStandardPaths::findExecutable(QStringLiteral("flameshot"));
    const Contestant flameshot { flameshotPath, { QStringLiteral("gui") }, environment };
    if (flameshotPath.isEmpty())
        out << "screentake: flameshot is not installed (scripts/install-deps.sh); no start ratio\n";

    std::vector<double> own;
    std::vector<double> baseline;
    for (int run = 0; run < startRuns; ++run) {
        const auto ownMs = timeToShown(screentake, watch);
        std::optional<double> baselineMs;
        if (!flameshotPath.isEmpty())
            baselineMs = timeToShown(flameshot, watch);
        if (!ownMs) {
            out << "screentake: its window did not show\n";
            return;
        }
        own.push_back(*ownMs);
        if (baselineMs)
            baseline.push_back(*baselineMs);
    }
    // The first start reads the programs and their libraries from disk; the later ones are warm.
    const std::vector<double> warmOwn(own.begin() + 1, own.end());
    out << QStringLiteral("screentake: start to full-screen window mapped on %1x%2: first start %3 ms, warm median "
                          "of %4 %5 ms")
               .arg(screenSize.width())
               .arg(screenSize.height())
               .arg(own.front(), 0, 'f', 1)
               .arg(warmOwn.size())
               .arg(median(warmOwn), 0, 'f', 1);
    if (baseline.size() == own.size()) {
        const std::vector<double> warmBaseline(baseline.begin() + 1, baseline.end());
        out << QStringLiteral("; flameshot gui first %1 ms, warm median %2 ms; ratio first %3, warm %4 (goal: at most "
                              "0.8)")
                   .arg(baseline.front(), 0, 'f', 1)
                   .arg(median(warmBaseline), 0, 'f', 1)
                   .arg(ratioText(own.front(), baseline.front()), ratioText(median(warmOwn), median(warmBaseline)));
    } else if (!flameshotPath.isEmpty()) {
        out << "; flameshot gui did not show its window; no ratio";
    }
    out << '\n';
    out.flush();
}

void benchCapture(QTextStream& out)
{
    QTemporaryDir folder;
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    // The packaged convert itself, not a wrapper that may stand before it on the path.
    QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"), { QStringLiteral("/usr/bin") });
    if (convert.isEmpty())
        convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const bool withBaseline = !import.isEmpty() && !convert.isEmpty();
    if (!withBaseline)
        out << "screentake: ImageMagick is not installed (scripts/install-deps.sh); no capture ratio\n";

    std::vector<double> own;
    std::vector<double> baseline;
    qint64 ownBytes = 0;
    qint64 baselineBytes = 0;
    for (int run = 0; run < captureRuns; ++run) {
        const auto ownMs = screentakeCaptureMs(folder.path(), ownBytes);
        if (!ownMs) {
            out << "screentake: the capture could not be saved\n";
            return;
        }
        own.push_back(*ownMs);
        if (!withBaseline)
            continue;
        const auto baselineMs = imageMagickCaptureMs(import, convert, folder.path(), baselineBytes);
        if (!baselineMs) {
            out << "screentake: ImageMagick failed; no capture ratio\n";
            return;
        }
        baseline.push_back(*baselineMs);
    }
    out << QStringLiteral("screentake: capture of %1x%2 to a quality 100 JPEG, median of %3: screentake %4 ms (%5 KiB)")
               .arg(screenSize.width())
               .arg(screenSize.height())
               .arg(captureRuns)
               .arg(median(own), 0, 'f', 1)
               .arg(ownBytes / 1024);
    if (withBaseline)
        out << QStringLiteral("; import + convert %1 ms (%2 KiB); ratio %3 (goal: at most 0.5)")
                   .arg(median(baseline), 0, 'f', 1)
                   .arg(baselineBytes / 1024)
                   .arg(ratioText(median(own), median(baseline)));
    out << '\n';
    out.flush();
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (QGuiApplication::primaryScreen()->virtualGeometry().size() != screenSize) {
        out << "screentake: needs a 1920x1080 X screen (run bench_screentake)\n";
        return 1;
    }
    DesktopWindow desktop;
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop))
        return 1;
    QTest::qWait(200);
    benchStart(out, qEnvironmentVariable("VISTREL_BIN_DIR"));
    benchCapture(out);
    return 0;
}
