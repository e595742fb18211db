// The HTML editor against Qt WebEngine's own parts, in the same run, on the same machine:
//  - saving a site (50 pictures, 5 style sheets that refer to more pictures, 3 scripts, a frame) as a
//    morsel against the browser's own complete-page save of the same loaded page (goal: at most 1.0x),
//    with the pictures each copy holds (the morsel must hold every one);
//  - GotoURL of a 1 MB morsel to OnEndLoad against a bare QWebEngineView loading the same file (goal:
//    at most 1.2x);
//  - the process's resident memory before the first editor, with it open, and after it closed.
#include "benchfigures.h"
#include "dezirorhtmlview.h"
#include "markupprofile.h"
#include "ui/controlhost.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <httplib.h>

#include <algorithm>
#include <thread>

namespace {

constexpr int rounds = 5;
constexpr int pictureCount = 50;
constexpr int sheetCount = 5;
constexpr int scriptCount = 3;
// This caps every wait for a load, save or download at two minutes.
constexpr int waitMs = 120000;

// Each seed gives a distinct hue, seed times 37 modulo 360 (seed 10 gives 370 % 360 = 10). Black
// dots are set every 6 rows, starting at column 0 or 6 on alternate rows and stepping by 12. That
// makes 4 dots per row over 8 rows, 32 dots in all.
QByteArray png(int seed)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 200, 220));
    for (int y = 0; y < 48; y += 6)
        for (int x = (y / 6 % 2) * 6; x < 48; x += 12)
            image.setPixelColor(x, y, Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// This maps each request path to a pair of content type and body. Each style sheet points at
// ../bg/b<i>.png, which resolves from /css/ to /bg/. Background seeds start at 100, so they do not
// repeat the picture seeds 0 to 49. The frame only shows p/0.png again, which adds no new picture.
QHash<std::string, std::pair<std::string, std::string>> site()
{
    QHash<std::string, std::pair<std::string, std::string>> files;
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=utf-8>");
    for (int i = 0; i < sheetCount; ++i) {
        html += QStringLiteral("<link rel=stylesheet href=\"css/s%1.css\">").arg(i);
        files.insert(QStringLiteral("/css/s%1.css").arg(i).toStdString(),
            { "text/css",
                QStringLiteral(".b%1 { width: 48px; height: 48px; display: inline-block; background: "
                               "url(../bg/b%1.png) }")
                    .arg(i)
                    .toStdString() });
        files.insert(QStringLiteral("/bg/b%1.png").arg(i).toStdString(), { "image/png", png(100 + i).toStdString() });
    }
    for (int i = 0; i < scriptCount; ++i) {
        html += QStringLiteral("<script src=\"js/j%1.js\"></script>").arg(i);
        files.insert(QStringLiteral("/js/j%1.js").arg(i).toStdString(), { "text/javascript", "var x = 1;\n" });
    }
    html += QStringLiteral("</head><body>");
    for (int i = 0; i < pictureCount; ++i) {
        html += QStringLiteral("<img src=\"p/%1.png\" width=48 height=48>").arg(i);
        files.insert(QStringLiteral("/p/%1.png").arg(i).toStdString(), { "image/png", png(i).toStdString() });
    }
    for (int i = 0; i < sheetCount; ++i)
        html += QStringLiteral("<div class=b%1></div>").arg(i);
    html += QStringLiteral("<iframe src=\"frame.html\"></iframe></body></html>");
    files.insert("/index.html", { "text/html", html.toStdString() });
    files.insert("/frame.html", { "text/html", "<body><img src=\"p/0.png\"></body>" });
    return files;
}

// Counts .png files in the folder and every folder below it.
int picturesIn(const QString& folder)
{
    int count = 0;
    for (QDirIterator it(folder, { QStringLiteral("*.png") }, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
         it.next())
        ++count;
    return count;
}

// The spy is created before GotoURL so that an OnEndLoad emitted early is still caught. The result
// is false when the wait times out.
bool load(DezirorHTMLView& view, const QString& address)
{
    QSignalSpy ended(&view, &DezirorHTMLView::OnEndLoad);
    view.GotoURL(address, true, false, true, false, {});
    return ended.wait(waitMs);
}

// Returns -1 when SaveAs refuses, when saveFinished does not arrive in time, or when its first
// argument is false. The timer is read before counting pictures, so the counting is not timed.
double morselSave(DezirorHTMLView& view, const QString& file, int* pictures)
{
    QSignalSpy finished(&view, &DezirorHTMLView::saveFinished);
    QElapsedTimer timer;
    timer.start();
    if (!view.SaveAs(file, true) || !finished.wait(waitMs) || !finished.first().first().toBool())
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    *pictures = picturesIn(QFileInfo(file).dir().path());
    return ms;
}

// The download handler is connected before save(), because the save arrives as a download on the
// page's profile. Its lambdas capture the local `done` and `ok` by reference. The outer connection
// is removed before returning, so later rounds do not trigger it.
double browserSave(QWebEnginePage& page, const QString& file, int* pictures)
{
    QElapsedTimer timer;
    bool done = false;
    bool ok = false;
    auto connection = QObject::connect(
        page.profile(), &QWebEngineProfile::downloadRequested, [&](QWebEngineDownloadRequest* download) {
            QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, [&, download] {
                done = true;
                ok = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
            });
        });
    timer.start();
    page.save(file, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
    // The wait's result is not checked: on a timeout, `ok` stays false and the function returns
    // -1.
    QTest::qWaitFor([&] { return done; }, waitMs);
    QObject::disconnect(connection);
    if (!ok)
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    *pictures = picturesIn(QFileInfo(file).dir().path());
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    // Taken before the server, the editor and the page exist.
    const qint64 before = residentKb();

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
    // The server binds to any free loopback port and then listens on its own thread, which leaves
    // the main thread free to run Qt's event loop.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    const QString address = QStringLiteral("http://127.0.0.1:%1/index.html").arg(port);
    QTemporaryDir work;

    int status = 0;
    qint64 open = 0;
    {
        // The view is allocated on the heap and deleted explicitly before the final memory figure
        // is read.
        auto* view = new DezirorHTMLView;
        view->resize(800, 600);
        // This bare page uses the profile that MarkupProfile::shared() returns.
        QWebEnginePage page(MarkupProfile::shared());
        // The spy is connected before load() so that a quick loadFinished is not missed.
        QSignalSpy pageLoaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(address));
        if (!load(*view, address) || !pageLoaded.wait(waitMs)) {
            out << "the site did not load\n";
            return 1;
        }
        // Taken with the site loaded in both the editor and the bare page.
        open = residentKb();
        std::vector<double> morsel, browser;
        int morselPictures = 0, browserPictures = 0;
        // Every round saves into its own r<n>/m and r<n>/b folders, so each picture count sees
        // only that save's files. The counts printed are those of the last round.
        for (int round = 0; round < rounds; ++round) {
            const QString dir = work.filePath(QStringLiteral("r%1").arg(round));
            QDir().mkpath(dir + QStringLiteral("/m"));
            QDir().mkpath(dir + QStringLiteral("/b"));
            morsel.push_back(morselSave(*view, dir + QStringLiteral("/m/page.htm"), &morselPictures));
            browser.push_back(browserSave(page, dir + QStringLiteral("/b/page.htm"), &browserPictures));
        }
        const double saveRatio = median(morsel) / median(browser);
        // 50 page pictures plus 5 style sheet backgrounds gives 55. The frame's picture is one of
        // the 50.
        const int expected = pictureCount + sheetCount;
        out << QStringLiteral("save: morsel %1 ms (%2 pictures), browser's complete page %3 ms (%4 pictures), "
                              "ratio %5 (goal <= 1.0, morsel holds all %6)\n")
                   .arg(median(morsel), 0, 'f', 1)
                   .arg(morselPictures)
                   .arg(median(browser), 0, 'f', 1)
                   .arg(browserPictures)
                   .arg(saveRatio, 0, 'f', 2)
                   .arg(expected);
        // The run fails when the morsel is slower than the browser's save or holds fewer than 55
        // pictures.
        if (saveRatio > 1.0 || morselPictures < expected)
            status = 1;

        // A 1 MB morsel: GotoURL to OnEndLoad against a bare view loading the same file.
        QString big = QStringLiteral("<!DOCTYPE html><html><body>");
        // The loop appends paragraphs until the text reaches 1024 * 1024 characters. All the text
        // is ASCII, so the UTF-8 file is at least that many bytes.
        while (big.size() < 1024 * 1024)
            big += QStringLiteral("<p>Paragraph with <b>bold</b> and <i>italic</i> text, and some more words.</p>\n");
        big += QStringLiteral("</body></html>");
        const QString bigFile = work.filePath(QStringLiteral("big.htm"));
        QFile bigOut(bigFile);
        bigOut.open(QIODevice::WriteOnly);
        bigOut.write(big.toUtf8());
        bigOut.close();
        QWebEngineView bare;
        bare.resize(800, 600);
        std::vector<double> editor, plain;
        // The wait's result is not checked, so a timed-out load is recorded as the full wait.
        auto timeEditor = [&] {
            QElapsedTimer timer;
            timer.start();
            QSignalSpy ended(view, &DezirorHTMLView::OnEndLoad);
            view->GotoURL(bigFile, false, false, false, false, {});
            ended.wait(waitMs);
            editor.push_back(timer.nsecsElapsed() / 1e6);
        };
        auto timeBare = [&] {
            QElapsedTimer timer;
            timer.start();
            QSignalSpy bareLoaded(&bare, &QWebEngineView::loadFinished);
            bare.load(QUrl::fromLocalFile(bigFile));
            bareLoaded.wait(waitMs);
            plain.push_back(timer.nsecsElapsed() / 1e6);
        };
        // Interleaved, each first in every other round, so a busy machine weighs on both alike.
        for (int round = 0; round < 2 * rounds + 1; ++round) {
            // There are 11 rounds in all: the editor goes first in the 6 even rounds and the bare
            // view in the 5 odd ones.
            if (round % 2 == 0) {
                timeEditor();
                timeBare();
            } else {
                timeBare();
                timeEditor();
            }
        }
        const double loadRatio = median(editor) / median(plain);
        out << QStringLiteral("1 MB morsel: GotoURL to OnEndLoad %1 ms, bare view %2 ms, ratio %3 (goal <= 1.2)\n")
                   .arg(median(editor), 0, 'f', 1)
                   .arg(median(plain), 0, 'f', 1)
                   .arg(loadRatio, 0, 'f', 2);
        // The run fails when the editor takes more than 1.2 times as long as the bare view.
        if (loadRatio > 1.2)
            status = 1;
        // The editor is deleted here so that the last memory figure is read without it.
        delete view;
    }
    // The editors, the pages and the views are gone; the browser's own process stays for the next.
    QTest::qWait(1000);
    // The one-second wait lets deferred deletions run before the third figure is read.
    out << QStringLiteral("memory: %1 kB before the first editor, %2 kB with it open, %3 kB after it closed\n")
               .arg(before)
               .arg(open)
               .arg(residentKb());
    // The server is stopped before the join, because the listening thread returns only after
    // stop().
    server.stop();
    thread.join();
    return status;
}
