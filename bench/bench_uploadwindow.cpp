// A client's GrabEnd of ten small files (four texts, five JPEG / PNG pictures, one PDF) to the upload
// window on the screen: the agent's own objects run in this process on the session bus, signed in to
// a local service, with the real upload list and item controls loaded from the build; the client makes
// its calls from a thread and a bus connection of its own. The end point is the first expose of the
// window (Qt paints a widget window while it handles that event) once its upload list holds ten item
// controls and ten tabs; the items' preparation (picture thumbnails) ending is printed beside it.
// Cold is the first window of the process (the plugin libraries load); warm is the median of further
// windows, each prepared and then closed with Cancel: the agent makes the next window ahead once the
// last one has gone, so these are the windows a user meets after the first. Printed beside them:
// windows made for their job while another upload window is open (no window made ahead waits then).
// The baseline is a bare QDialog with ten QLabels
// from its construction to its first expose: cold in a fresh process of this program (--bare-cold),
// warm in turns with the upload windows, at its own size (the ratio's baseline) and at the upload
// window's size (what the window's area alone costs). Goals: warm at most 3 times the bare dialog;
// cold 250 ms. --rounds N runs N warm windows, for a profiler. Needs VISTREL_BIN_DIR (bench/run.sh sets it).
#include "controls/isharefileui.h"
#include "inprocessagent.h"
#include "ui/controlhost.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QTabBar>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace InProcess;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int itemCount = 10;
constexpr int defaultWarmRounds = 15;
constexpr int freshRounds = 5;
constexpr double warmGoal = 3.0;
constexpr double coldTargetMs = 250.0;
const QString ann = u"ann@example.org"_s;
const QString password = u"bench pass"_s;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Serves this thread's events until `done` holds, checking after every batch; false after `timeoutMs`.
// Unlike QTest::qWaitFor it never sleeps, so the moment it returns is the moment `done` became true.
bool serveUntil(const std::function<bool()>& done, int timeoutMs = windowTimeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer tick; // wakes the wait for conditions that no event of this thread announces
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool isExposed(const QWidget* window)
{
    return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

// ---- the files of the job

QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
}

QString writePicture(const QTemporaryDir& folder, const QString& name, int seed)
{
    QImage picture(320, 240, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 320, 240);
    gradient.setColorAt(0, QColor::fromHsv(seed * 50 % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv(seed * 90 % 360, 120, 90));
    painter.fillRect(picture.rect(), gradient);
    painter.drawEllipse(QPoint(160, 120), 60 + seed * 5, 40);
    painter.end();
    const QString path = folder.filePath(name);
    return picture.save(path) ? path : QString();
}

QByteArray pdfLike()
{
    QByteArray bytes("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    for (int i = 0; i < 40000; ++i)
        bytes.append(char((i * 7919) % 253));
    return bytes + "\n%%EOF\n";
}

QStringList writeJobFiles(const QTemporaryDir& folder)
{
    QStringList paths {
        writeFile(folder, u"notes.txt"_s, "Meeting notes\nfirst line\nsecond line\n"),
        writePicture(folder, u"holiday 1.jpg"_s, 1),
        writeFile(folder, u"readme.txt"_s, QByteArray(2000, 'r')),
        writePicture(folder, u"chart.png"_s, 2),
        writeFile(folder, u"figures.csv"_s, "a,b,c\n1,2,3\n4,5,6\n"),
        writePicture(folder, u"holiday 2.jpg"_s, 3),
        writeFile(folder, u"report.pdf"_s, pdfLike()),
        writePicture(folder, u"logo.png"_s, 4),
        writeFile(folder, u"todo.txt"_s, "buy milk\n"),
        writePicture(folder, u"holiday 3.jpg"_s, 5),
    };
    return paths.contains(QString()) ? QStringList() : paths;
}

// ---- the upload window's road

struct UploadTimes {
    double messageMs = 0; // GrabEnd called to the job's message delivered to the main window
    double builtMs = 0; // to the window made (its controls and items) and shown
    double exposeMs = 0; // to the first expose event reaching its window
    double shownMs = 0; // to that event handled (painted) with ten items: the end point
    double preparedMs = 0; // to every item prepared
};

// Notes when the agent's grab commands receive a grab job (its queued hand-over), and when a window
// whose widget `watched` accepts first receives an expose event.
class RoadWatch : public QObject {
public:
    RoadWatch(QObject* grabCommands, std::function<bool(const QWidget*)> watched)
        : m_grabCommands(grabCommands)
        , m_watched(std::move(watched))
    {
        qApp->installEventFilter(this);
    }
    std::optional<Clock::time_point> deliveredAt;
    std::optional<Clock::time_point> exposedAt;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!deliveredAt && object == m_grabCommands && event->type() == QEvent::MetaCall)
            deliveredAt = Clock::now();
        if (!exposedAt && event->type() == QEvent::Expose && object->isWindowType() && isWatched(object))
            exposedAt = Clock::now();
        return false;
    }

private:
    bool isWatched(const QObject* window) const
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(),
            [&](const QWidget* widget) { return widget->windowHandle() == window && m_watched(widget); });
    }

    QObject* m_grabCommands;
    std::function<bool(const QWidget*)> m_watched;
};

int itemControlsOf(const UploadWindow& window)
{
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    return int(std::count_if(
        widgets.begin(), widgets.end(), [](QObject* widget) { return qobject_cast<IShareFileUI*>(widget); }));
}

bool holdsAllItems(const UploadWindow& window)
{
    const auto* tabs = window.findChild<QTabBar*>();
    return tabs && tabs->count() == itemCount && itemControlsOf(window) == itemCount;
}

// A client opens a grab job, adds the files and ends it; the time it called GrabEnd, or none.
std::future<std::optional<Clock::time_point>> grabFromClient(const QStringList& paths)
{
    return fromClient<std::optional<Clock::time_point>>([paths](AgentConnection& agent) {
        std::optional<Clock::time_point> calledAt;
        qint32 id = 0;
        bool ok = agent.grabStart(id);
        for (const QString& path : paths)
            ok = ok && agent.grabUrl(id, path, QFileInfo(path).completeBaseName(), {}, {}, false);
        if (!ok)
            return calledAt;
        const Clock::time_point before = Clock::now();
        if (agent.grabEnd(id))
            calledAt = before;
        return calledAt;
    });
}

// One job from the client's GrabEnd to its window shown and prepared, then closed with Cancel.
// The first round saves a screenshot and tells the window's size in `firstSize`.
std::optional<UploadTimes> uploadRound(
    Agent& agent, const QStringList& paths, QTextStream& out, QSize* firstSize = nullptr)
{
    RoadWatch watch(&agent.window().grabCommands(),
        [](const QWidget* widget) { return qobject_cast<const UploadWindow*>(widget); });
    std::optional<Clock::time_point> builtAt;
    const QMetaObject::Connection built = QObject::connect(&agent.window().grabCommands(),
        &GrabCommands::uploadWindowOpened, &agent.window(), [&builtAt] { builtAt = Clock::now(); });
    auto handed = grabFromClient(paths);
    QPointer<UploadWindow> window;
    const bool shown = serveUntil([&] {
        if (!window && !agent.uploadWindows.isEmpty())
            window = agent.uploadWindows.takeFirst();
        return window && isExposed(window) && holdsAllItems(*window);
    });
    const Clock::time_point shownAt = Clock::now();
    QObject::disconnect(built);
    if (!shown) {
        out << "bench_uploadwindow: no upload window with " << itemCount << " items came\n";
        return std::nullopt;
    }
    const bool prepared = serveUntil([&] { return window && window->isPrepared(); });
    const Clock::time_point preparedAt = Clock::now();
    serveUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    const std::optional<Clock::time_point> calledAt = handed.get();
    if (!prepared || !calledAt || !watch.deliveredAt || !builtAt || !watch.exposedAt) {
        out << "bench_uploadwindow: the job was refused or its items were not prepared\n";
        return std::nullopt;
    }
    if (firstSize) {
        *firstSize = window->size();
        saveScreenshot(*window, u"bench-upload-window"_s);
    }
    QTest::mouseClick(control<QPushButton>(window.data(), UploadWindow::CancelButton), Qt::LeftButton);
    if (!serveUntil([&] { return !window; }))
        return std::nullopt;
    return UploadTimes { msBetween(*calledAt, *watch.deliveredAt), msBetween(*calledAt, *builtAt),
        msBetween(*calledAt, *watch.exposedAt), msBetween(*calledAt, shownAt), msBetween(*calledAt, preparedAt) };
}

// A window made for its job while the window of another job is open, so no window made ahead serves it.
std::optional<UploadTimes> freshRound(Agent& agent, const QStringList& paths, QTextStream& out)
{
    auto handed = grabFromClient(paths.mid(0, 1));
    QPointer<UploadWindow> open;
    const bool opened = serveUntil([&] {
        if (!open && !agent.uploadWindows.isEmpty())
            open = agent.uploadWindows.takeFirst();
        return open && isExposed(open) && handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (!opened || !handed.get()) {
        out << "bench_uploadwindow: the first window of a fresh round did not open\n";
        return std::nullopt;
    }
    const std::optional<UploadTimes> times = uploadRound(agent, paths, out);
    open->reject();
    if (!serveUntil([&] { return !open; }))
        return std::nullopt;
    return times;
}

// ---- the baseline

// A bare QDialog with a label per file, at its own size or at `size`, from its construction to its
// first expose handled (with the expose event's arrival in `exposeMs`); closed afterwards.
double bareRound(const QStringList& names, double* exposeMs = nullptr, QSize size = {})
{
    RoadWatch watch(nullptr, [](const QWidget* widget) { return !qobject_cast<const UploadWindow*>(widget); });
    const Clock::time_point start = Clock::now();
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Upload %1 Files"_s.arg(names.size()));
    auto* layout = new QVBoxLayout(dialog);
    for (const QString& name : names)
        layout->addWidget(new QLabel(name, dialog));
    if (size.isValid())
        dialog->resize(size);
    dialog->show();
    QPointer<QDialog> shown(dialog);
    serveUntil([&] { return isExposed(shown); });
    const double ms = msBetween(start, Clock::now());
    if (exposeMs && watch.exposedAt)
        *exposeMs = msBetween(start, *watch.exposedAt);
    dialog->reject();
    serveUntil([&] { return !shown; });
    return ms;
}

QStringList fileNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// The bare dialog as the first window of a fresh process of this program; its time, or none.
std::optional<double> bareColdInProcess()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), { u"--bare-cold"_s });
    if (!process.waitForFinished(windowTimeoutMs) || process.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const double ms = process.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(ms) : std::nullopt;
}

// ---- the run

QString startAgent(Agent& agent, LocalServiceProcess& service, const QTemporaryDir& folders)
{
    const QString failure = agent.start(service, folders, ann, password);
    if (!failure.isEmpty())
        return failure;
    // The user has answered the image settings question with "don't ask again": the window opens
    // without that modal question in front of it.
    SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"ShowResizeImages"_s, 0);
    for (const QString& name : { u"Holidays"_s, u"Work"_s, u"Family"_s }) {
        if (agent.createFolder(name).isEmpty())
            return u"the folder %1 cannot be made"_s.arg(name);
    }
    return {};
}

void printTimes(QTextStream& out, const char* what, const UploadTimes& times)
{
    out << "  " << what << ": GrabEnd to message " << times.messageMs << " ms, to window made " << times.builtMs
        << " ms, to expose event " << times.exposeMs << " ms, to shown " << times.shownMs << " ms, to items prepared "
        << times.preparedMs << " ms\n";
}

UploadTimes medianTimes(const std::vector<UploadTimes>& rounds)
{
    const auto of = [&rounds](double UploadTimes::*field) {
        std::vector<double> values;
        for (const UploadTimes& round : rounds)
            values.push_back(round.*field);
        return median(values);
    };
    return { of(&UploadTimes::messageMs), of(&UploadTimes::builtMs), of(&UploadTimes::exposeMs),
        of(&UploadTimes::shownMs), of(&UploadTimes::preparedMs) };
}

int run(QTextStream& out, int warmRounds)
{
    QTemporaryDir folders;
    LocalServiceProcess service;
    if (!folders.isValid() || !service.isRunning()) {
        out << "bench_uploadwindow: the local service does not run: " << service.startError() << "\n";
        return 1;
    }
    Agent agent;
    const QString failure = startAgent(agent, service, folders);
    const QStringList paths = writeJobFiles(folders);
    if (!failure.isEmpty() || paths.isEmpty()) {
        out << "bench_uploadwindow: " << (failure.isEmpty() ? u"the job's files cannot be written"_s : failure) << "\n";
        return 1;
    }
    QSize windowSize;
    const std::optional<UploadTimes> cold = uploadRound(agent, paths, out, &windowSize);
    const std::optional<double> bareCold = bareColdInProcess();
    if (!cold || !bareCold) {
        out << "bench_uploadwindow: " << (cold ? "the bare dialog's process failed" : "no cold window") << "\n";
        return 1;
    }
    std::vector<UploadTimes> warm;
    std::vector<double> bareWarm;
    std::vector<double> bareExpose;
    std::vector<double> bareSameSize;
    for (int round = 0; round < warmRounds; ++round) {
        const std::optional<UploadTimes> times = uploadRound(agent, paths, out);
        if (!times)
            return 1;
        warm.push_back(*times);
        double exposeMs = 0;
        bareWarm.push_back(bareRound(fileNames(paths), &exposeMs));
        bareExpose.push_back(exposeMs);
        bareSameSize.push_back(bareRound(fileNames(paths), nullptr, windowSize));
    }
    std::vector<UploadTimes> fresh;
    for (int round = 0; round < freshRounds; ++round) {
        const std::optional<UploadTimes> times = freshRound(agent, paths, out);
        if (!times)
            return 1;
        fresh.push_back(*times);
    }
    const UploadTimes warmMedian = medianTimes(warm);
    const double bare = median(bareWarm);
    out << "Upload window of 10 files (4 texts, 5 JPEG/PNG, 1 PDF) from the client's GrabEnd; end point: its first "
           "expose (painted) with 10 item controls and 10 tabs\n";
    printTimes(out, "cold", *cold);
    printTimes(out, qPrintable(u"warm median of %1"_s.arg(warmRounds)), warmMedian);
    printTimes(out, qPrintable(u"made for its job (another window open), median of %1"_s.arg(freshRounds)),
        medianTimes(fresh));
    out << "  bare QDialog with 10 QLabels, construction to first expose handled: cold " << *bareCold << " ms, warm "
        << bare << " ms (expose event at " << median(bareExpose) << " ms)\n";
    const double sameSize = median(bareSameSize);
    out << "  the same bare dialog at the upload window's size (" << windowSize.width() << "x" << windowSize.height()
        << "): warm " << sameSize << " ms, ratio " << warmMedian.shownMs / sameSize << "\n";
    out << "warm: " << warmMedian.shownMs << " ms, ratio " << warmMedian.shownMs / bare << " (goal <= " << warmGoal
        << ")\n";
    out << "cold: " << cold->shownMs << " ms, ratio " << cold->shownMs / *bareCold << " (note: target " << coldTargetMs
        << " ms absolute on this machine)\n";
    return 0;
}

int bareCold()
{
    const double ms = bareRound(fileNames({ u"a.txt"_s, u"b.jpg"_s, u"c.txt"_s, u"d.png"_s, u"e.csv"_s, u"f.jpg"_s,
        u"g.pdf"_s, u"h.png"_s, u"i.txt"_s, u"j.jpg"_s }));
    QTextStream(stdout) << ms << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTextStream out(stdout);
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        || qEnvironmentVariableIsEmpty("VISTREL_BIN_DIR")) {
        out << "bench_uploadwindow: needs an X display, a session bus and VISTREL_BIN_DIR (the build's bin folder); "
               "run it through bench/run.sh\n";
        return 1;
    }
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    if (app.arguments().contains(u"--bare-cold"_s))
        return bareCold();
    // --rounds N: more warm windows, for a profiler.
    const qsizetype roundsAt = app.arguments().indexOf(u"--rounds"_s);
    const int warmRounds = roundsAt > 0 ? std::max(1, app.arguments().value(roundsAt + 1).toInt()) : defaultWarmRounds;
    return run(out, warmRounds);
}
