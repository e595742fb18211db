// A web page as an upload item against Qt WebEngine's own parts, in the same run, on the same machine:
// an item control made through the classes file prepares a page of 50 pictures and a style sheet from a
// loopback server (load in its hidden editor, save with every resource, card, thumbnail and icon) until
// it reports ready, against a bare QWebEnginePage loading the same page and saving it complete, one
// after the other, interleaved (goal: at most 1.2x at the median). Also the process's resident memory
// before the first page item, with one open, and after it was destroyed.
#include "benchfigures.h"
#include "controls/controlnotice.h"
#include "controls/isharefileui.h"
#include "ui/controlfactory.h"
#include "ui/controlhost.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <httplib.h>

#include <algorithm>
#include <dlfcn.h>
#include <memory>
#include <thread>

namespace {

constexpr int rounds = 5;
constexpr int pictureCount = 50;
constexpr int waitMs = 120000;
constexpr double goal = 1.2;

QByteArray png(int seed)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QHash<std::string, std::pair<std::string, std::string>> site()
{
    QHash<std::string, std::pair<std::string, std::string>> files;
    std::string html = "<!DOCTYPE html><html><head><meta charset=utf-8><title>Album</title>"
                       "<link rel=stylesheet href=\"style.css\"></head><body><h1>Album</h1>";
    for (int i = 0; i < pictureCount; ++i) {
        html += "<img src=\"p/" + std::to_string(i) + ".png\" width=48 height=48>";
        files.insert("/p/" + std::to_string(i) + ".png", { "image/png", png(i).toStdString() });
    }
    html += "</body></html>";
    files.insert("/index.html", { "text/html", html });
    files.insert("/style.css", { "text/css", "body { margin: 10px; background: #f0f0ff } img { margin: 2px }\n" });
    return files;
}

bool registerLibrary(const char* path)
{
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    const auto registerComponents = reinterpret_cast<int (*)()>(dlsym(library, "registerComponents"));
    const bool ok = registerComponents && registerComponents() == 0;
    dlclose(library);
    return ok;
}

// Stands in for the upload list: counts the items that reported ready.
class ReadyCount : public QObject {
public:
    int ready = 0;

protected:
    bool event(QEvent* event) override
    {
        if (const ControlNotice* notice = ControlNotice::from(event)) {
            if (notice->id() == ControlNotice::PrepareNotice && notice->wParam() == 1)
                ++ready;
            return true;
        }
        return QObject::event(event);
    }
};

// One page item made, opened and prepared; its time in ms (-1 when it failed) and the control, kept
// while the caller holds it.
std::unique_ptr<QWidget> pageItem(const QString& address, const QString& cache, double* ms)
{
    ReadyCount log;
    QElapsedTimer timer;
    timer.start();
    const auto created = ControlFactory::create<IShareFileUI>(QStringLiteral("itemsheet.ShareFileUI"));
    std::unique_ptr<QWidget> widget(created.widget);
    if (!created.control) {
        *ms = -1;
        return widget;
    }
    IShareFileUI& item = *created.control;
    item.setFolderCache(cache);
    item.setIsPage(true);
    item.setSavePath(cache + QStringLiteral("/page.htm"));
    item.setDocumentName(QStringLiteral("Album"));
    item.setSourceURL(address);
    item.setURL(address);
    item.setParentWindow(&log);
    item.OpenURL();
    const bool ready = QTest::qWaitFor([&] { return log.ready > 0; }, waitMs);
    *ms = ready && QFileInfo(cache + QStringLiteral("/page.qz_card")).exists() ? timer.nsecsElapsed() / 1e6 : -1;
    return widget;
}

// A bare page loads the address and saves it complete; its time in ms, -1 when it failed.
double browserLoadAndSave(QWebEngineProfile& profile, const QString& address, const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    QWebEnginePage page(&profile);
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    page.load(QUrl(address));
    if (!QTest::qWaitFor([&] { return loaded; }, waitMs))
        return -1;
    bool done = false;
    bool ok = false;
    auto connection
        = QObject::connect(&profile, &QWebEngineProfile::downloadRequested, [&](QWebEngineDownloadRequest* download) {
              QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, [&, download] {
                  done = true;
                  ok = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
              });
          });
    page.save(file, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
    QTest::qWaitFor([&] { return done; }, waitMs);
    QObject::disconnect(connection);
    return ok ? timer.nsecsElapsed() / 1e6 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir work;
    qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(work.filePath(QStringLiteral("classes.conf"))));
    if (!registerLibrary(ITEMSHEET_LIBRARY) || !registerLibrary(MARKUPDESK_LIBRARY)) {
        out << "the control libraries cannot be entered\n";
        return 1;
    }

    httplib::Server server;
    const auto files = site();
    server.Get(".*", [&files](const httplib::Request& request, httplib::Response& response) {
        const auto found = files.constFind(request.path);
        if (found == files.constEnd()) {
            response.status = 404;
            return;
        }
        response.set_content(found->second, found->first);
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    const QString address = QStringLiteral("http://127.0.0.1:%1/index.html").arg(port);

    int status = 0;
    const qint64 before = residentKb();
    qint64 open = 0;
    {
        // Both sides cache what they fetch on disk, as the editor's profile does.
        QWebEngineProfile profile(QStringLiteral("bench-pageitem"));
        profile.setCachePath(work.filePath(QStringLiteral("profile-cache")));
        profile.setPersistentStoragePath(work.filePath(QStringLiteral("profile-data")));
        profile.setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        std::vector<double> item, browser;
        int failures = 0;
        const auto timeItem = [&](int round) {
            const QString cache = work.filePath(QStringLiteral("item%1").arg(round));
            QDir().mkpath(cache);
            double ms = 0;
            std::unique_ptr<QWidget> control = pageItem(address, cache, &ms);
            if (round == 0)
                open = residentKb();
            failures += ms < 0;
            if (round > 0)
                item.push_back(ms);
        };
        const auto timeBrowser = [&](int round) {
            const QString dir = work.filePath(QStringLiteral("browser%1").arg(round));
            QDir().mkpath(dir);
            const double ms = browserLoadAndSave(profile, address, dir + QStringLiteral("/page.htm"));
            failures += ms < 0;
            if (round > 0)
                browser.push_back(ms);
        };
        // Round 0 warms both up (the first editor, the caches); then interleaved, each first in every
        // other round, so a busy machine weighs on both alike.
        for (int round = 0; round <= 2 * rounds; ++round) {
            if (round % 2 == 0) {
                timeItem(round);
                timeBrowser(round);
            } else {
                timeBrowser(round);
                timeItem(round);
            }
        }
        if (failures > 0) {
            out << failures << " runs failed\n";
            status = 1;
        } else {
            const double ratio = median(item) / median(browser);
            out << QStringLiteral("page item ready (load, save, card) %1 ms, WebEngine load and complete save %2 ms, "
                                  "ratio %3 (goal <= %4)\n")
                       .arg(median(item), 0, 'f', 1)
                       .arg(median(browser), 0, 'f', 1)
                       .arg(ratio, 0, 'f', 2)
                       .arg(goal);
            if (ratio > goal)
                status = 1;
        }
    }
    QTest::qWait(500);
    const qint64 after = residentKb();
    out << QStringLiteral("resident memory: before the first page item %1 MB, with one open %2 MB, after it closed "
                          "%3 MB\n")
               .arg(before / 1024.0, 0, 'f', 1)
               .arg(open / 1024.0, 0, 'f', 1)
               .arg(after / 1024.0, 0, 'f', 1);
    server.stop();
    thread.join();
    return status;
}
