// Saving a site as a morsel with markupdesk-save: a fixture site served by a local HTTP server (pictures
// with a name clash and a duplicate, srcset, a lazy picture, style sheets with url() and @import,
// inline styles, a script, a frame, a missing picture, a slow one, a hostile name). The saved morsel,
// opened with the server gone, must look like the live page; nothing is written outside its folder.
// A page whose server holds the connection fails when the editor's load time-out ends.
#include "dezirorhtmlview.h"
#include "markupdesktest.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QByteArray picture(QColor colour, int size = 60)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(size / 4, size / 4, size / 2, size / 2, colour.darker(160));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const char* indexPage = R"(<!DOCTYPE html><html><head><meta charset="iso-8859-1"><title>Fixture</title>
<link rel="stylesheet" href="css/site.css"><script src="js/app.js"></script>
<style>.inline { background: url(img/inline.png); width: 40px; height: 40px; display: inline-block }</style>
</head><body background="img/tile.png" style="margin: 8px; font: 16px sans-serif">
<h1>Fixture</h1><a href="next.html"></a>
<img src="one/photo.png" width="60" height="60"><img src="two/photo.png" width="60" height="60"><img src="one/photo.png" width="60" height="60">
<img src="img/small.png" srcset="img/small.png 1x, img/large.png 2x" width="60" height="60">
<img src="missing.png" width="60" height="60"><img src="slow.png" width="60" height="60">
<img loading="lazy" src="img/lazy.png" width="60" height="60">
<img data-src="img/hidden.png" src="data:image/gif;base64,R0lGODlhAQABAAAAACwAAAAAAQABAAA=" style="display: none">
<img src="img/%2E%2E%2F%2E%2E%2Fevil.png" width="20" height="20">
<br><div class="inline"></div><div class="fromcss"></div>
<div style="background: url('img/styled.png'); width: 40px; height: 40px; display: inline-block"></div>
<br><iframe src="frame.html" width="200" height="80" style="border: 0"></iframe>
</body></html>)";

} // namespace

class MorselSaveTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aPageThatNeverLoadsTimesOut();
    void savedMorselLooksTheSameOffline();
    void unwritableFolderKeepsThePreviousFile();

private:
    void serve();
    void releaseHeldRequests();
    QImage shot(const QString& address);
    int runSave(const QString& address, const QString& file, QString* output);

    QTemporaryDir m_dir;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    QHash<QString, QPair<QByteArray, QByteArray>> m_files; // path: type, body
    // "/held.html" answers nothing until released: a server that holds the connection.
    std::mutex m_heldLock;
    std::condition_variable m_heldReleased;
    bool m_released = false;
    int m_heldRequests = 0;
};

// Files are registered here before serve() starts the server thread, so the request handler only
// ever reads m_files and needs no lock.
void MorselSaveTest::initTestCase()
{
    QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
    auto add = [this](const QString& path, const char* type, const QByteArray& body) {
        m_files.insert(path, { type, body });
    };
    // The page declares iso-8859-1; the saved copy is later checked to carry a UTF-8 byte order
    // mark and a utf-8 meta tag instead.
    add(u"/index.html"_s, "text/html", indexPage);
    add(u"/css/site.css"_s, "text/css",
        "@import \"more.css\";\n.fromcss { width: 40px; height: 40px; display: inline-block;"
        " background: url(../img/fromcss.png); }\n");
    // more.css is reached only through the @import in site.css, so it and heading.png are saved
    // only if imported sheets are followed and their url() values rewritten.
    add(u"/css/more.css"_s, "text/css", "h1 { background: url('../img/heading.png'); color: white; }\n");
    add(u"/js/app.js"_s, "text/javascript", "document.title = 'changed';\n");
    add(u"/frame.html"_s, "text/html",
        "<!DOCTYPE html><body style=\"margin:0\"><img src=\"img/inframe.png\" width=\"50\" height=\"50\"></body>");
    const QList<QPair<QString, QColor>> pictures { { u"/one/photo.png"_s, Qt::red }, { u"/two/photo.png"_s, Qt::blue },
        { u"/img/small.png"_s, Qt::green }, { u"/img/large.png"_s, Qt::magenta }, { u"/slow.png"_s, Qt::cyan },
        { u"/img/lazy.png"_s, Qt::yellow }, { u"/img/hidden.png"_s, Qt::gray },
        { u"/img/../../evil.png"_s, Qt::darkRed }, { u"/img/inline.png"_s, Qt::darkGreen },
        { u"/img/fromcss.png"_s, Qt::darkBlue }, { u"/img/styled.png"_s, Qt::darkCyan },
        { u"/img/heading.png"_s, Qt::darkMagenta }, { u"/img/tile.png"_s, QColor(0xEE, 0xEE, 0xCC) },
        { u"/img/inframe.png"_s, Qt::darkYellow } };
    // The tile is 16 px, so the body background repeats; every other picture is 60 px, matching
    // the width and height the page gives most images.
    for (const auto& [path, colour] : pictures)
        add(path, "image/png", picture(colour, path.contains(u"tile"_s) ? 16 : 60));
    serve();
}

void MorselSaveTest::serve()
{
    // One handler answers every GET; the request path is looked up as given, so any path without
    // an entry in m_files gets a 404.
    m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const QString path = QString::fromStdString(request.path);
        if (path == u"/held.html"_s) {
            // The counter is raised under the same lock the wait uses, so once the test sees it
            // above zero this handler is already blocked or about to block.
            std::unique_lock hold(m_heldLock);
            ++m_heldRequests;
            // The wait's predicate is m_released, so a release that comes before the wait is not
            // lost, and later requests return at once because the flag is never reset.
            m_heldReleased.wait(hold, [this] { return m_released; });
            response.status = 204;
            return;
        }
        // The 1500 ms sleep runs on the server's worker thread for that request only; the saved
        // folder must still end up with slow.png.
        if (path == u"/slow.png"_s)
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto found = m_files.constFind(path);
        if (found == m_files.constEnd()) {
            response.status = 404;
            response.set_content("not here", "text/plain");
            return;
        }
        // first is the content type and second the body, as stored by the lambda in initTestCase.
        response.set_content(found->second.toStdString(), found->first.constData());
    });
    // Binding to the loopback address with a port the system picks lets parallel runs avoid
    // clashes; the chosen port goes into every address the tests build.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    QVERIFY(m_port > 0);
    // listen_after_bind blocks this thread until m_server.stop() is called in cleanupTestCase.
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
}

void MorselSaveTest::releaseHeldRequests()
{
    {
        // The flag is set under the lock and the notification sent after the lock is dropped;
        // calling this more than once only sets the flag again.
        std::lock_guard hold(m_heldLock);
        m_released = true;
    }
    m_heldReleased.notify_all();
}

void MorselSaveTest::cleanupTestCase()
{
    // Held handlers are released before stop so no handler is left waiting on the condition while
    // the server shuts down.
    releaseHeldRequests();
    m_server.stop();
    // cleanupTestCase also runs in the middle of savedMorselLooksTheSameOffline; on the
    // framework's second call the thread is already joined, so the join is skipped.
    if (m_thread.joinable())
        m_thread.join();
}

// Returns a null image when OnEndLoad does not arrive within MarkupDeskTest::loadTimeoutMs, which
// the callers treat as failure.
QImage MorselSaveTest::shot(const QString& address)
{
    DezirorHTMLView view;
    view.resize(700, 420);
    view.show();
    QSignalSpy ended(&view, &DezirorHTMLView::OnEndLoad);
    view.GotoURL(address, true, false, true, false, {});
    if (!ended.wait(MarkupDeskTest::loadTimeoutMs))
        return {};
    // Painting follows the load; what is compared is the picture once it stops changing.
    QImage previous;
    // Grabs every 250 ms for at most 20 rounds (about 5 s); the first round compares against a
    // null image and so never returns, and if frames keep changing the last grab is returned.
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(250);
        const QImage current = view.WebBrowser()->grab().toImage();
        if (current == previous)
            return current;
        previous = current;
    }
    return previous;
}

// Returns -1 when the program is still running after 120 s or does not exit normally, leaving
// output untouched; otherwise its exit code with stdout and stderr merged into output.
int MorselSaveTest::runSave(const QString& address, const QString& file, QString* output)
{
    QProcess save;
    save.setProcessChannelMode(QProcess::MergedChannels);
    save.start(QStringLiteral(BIN_DIR "/markupdesk-save"), { address, file });
    if (!save.waitForFinished(120000))
        return -1;
    *output = QString::fromUtf8(save.readAll());
    return save.exitStatus() == QProcess::NormalExit ? save.exitCode() : -1;
}

// The server took the request and never answers: the load fails with the reason once the view's
// time-out ends, and the next page loads at once, not behind the held one.
void MorselSaveTest::aPageThatNeverLoadsTimesOut()
{
    // A new time-out is set only after the server holds the request, so the failure can come from
    // nothing but the time-out.
    constexpr int shortTimeoutMs = 500;
    DezirorHTMLView view;
    view.resize(400, 300);
    view.show();
    QCOMPARE(view.loadTimeout(), DezirorHTMLView::defaultLoadTimeoutMs);
    QSignalSpy ended(&view, &DezirorHTMLView::OnEndLoad);
    QSignalSpy failed(&view, &DezirorHTMLView::loadFailed);
    const QString held = u"http://127.0.0.1:%1/held.html"_s.arg(m_port);
    view.GotoURL(held, true, false, true, false, {});
    const auto heldRequests = [this] {
        std::lock_guard hold(m_heldLock);
        return m_heldRequests;
    };
    // The server holds the request (no refusal, no error page); from now the load has little time left.
    QTRY_VERIFY_WITH_TIMEOUT(heldRequests() > 0, MarkupDeskTest::loadTimeoutMs);
    QCOMPARE(failed.count(), 0);
    // The shorter time-out is applied to a load already under way; the test expects it to end that
    // load within loadTimeoutMs.
    view.setLoadTimeout(shortTimeoutMs);
    QVERIFY(failed.wait(MarkupDeskTest::loadTimeoutMs));
    // The reason is the first argument of the first loadFailed emission; it must name the held
    // address and the time-out wording.
    const QString reason = failed.first().first().toString();
    QVERIFY2(reason.contains(held) && reason.contains(u"did not load within"_s), qPrintable(reason));
    // A failed load emits no OnEndLoad and leaves the view without a document.
    QCOMPARE(ended.count(), 0);
    QVERIFY(!view.hasDocument());

    view.setLoadTimeout(DezirorHTMLView::defaultLoadTimeoutMs);
    view.GotoURL(u"http://127.0.0.1:%1/frame.html"_s.arg(m_port), true, false, true, false, {});
    QVERIFY(ended.wait(MarkupDeskTest::loadTimeoutMs));
    // The count stays 1: the abandoned held load raises no second failure while frame.html loads.
    QCOMPARE(failed.count(), 1);
    QVERIFY(view.hasDocument());
    // Lets the held handler answer 204 now rather than waiting for cleanupTestCase.
    releaseHeldRequests();
}

void MorselSaveTest::savedMorselLooksTheSameOffline()
{
    const QString address = u"http://127.0.0.1:%1/index.html"_s.arg(m_port);
    // The live picture is taken while the server is up; it is the reference the offline copy is
    // measured against.
    const QImage live = shot(address);
    QVERIFY(!live.isNull());
    live.save(QStringLiteral(ARTIFACTS_DIR "/markupdesk-live.png"));

    QTemporaryDir target;
    const QString file = target.filePath(u"page.htm"_s);
    QString output;
    QCOMPARE(runSave(address, file, &output), 0);
    QVERIFY2(output.contains(u"Saving Images..."_s) && output.contains(u"100% Done"_s), qPrintable(output));
    // missing.png has no entry in m_files, so the server answers 404 and the save reports it as
    // skipped while still finishing with exit code 0.
    QVERIFY2(output.contains(u"skipped http://127.0.0.1:%1/missing.png"_s.arg(m_port)), qPrintable(output));

    // Only the file and its folder; every entry inside the folder is a plain file.
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({ u"page.htm"_s, u"page_files"_s }));
    const QDir folder(target.filePath(u"page_files"_s));
    const QStringList saved = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Of the srcset pair only small.png is required; large.png is neither required nor forbidden
    // here.
    for (const QString& name : { u"photo.png"_s, u"1-photo.png"_s, u"small.png"_s, u"slow.png"_s, u"lazy.png"_s,
             u"hidden.png"_s, u"evil.png"_s, u"inline.png"_s, u"fromcss.png"_s, u"styled.png"_s, u"heading.png"_s,
             u"tile.png"_s, u"inframe.png"_s, u"site.css"_s, u"more.css"_s, u"app.js"_s, u"Frame1.htm"_s })
        QVERIFY2(saved.contains(name), qPrintable(name + u" missing from "_s + saved.join(u' ')));
    // one/photo.png appears twice and two/photo.png clashes by name: the first becomes photo.png,
    // the clash 1-photo.png, and a 2-photo.png would mean the repeat was copied again.
    QVERIFY2(!saved.contains(u"2-photo.png"_s), "the duplicate picture was copied twice");
    // Every entry must be a regular file that is not a symbolic link, so the folder holds no
    // subfolders, and the picture whose key holds ".." segments lands inside it as evil.png.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        QVERIFY2(entry.isFile() && !entry.isSymLink(), qPrintable(entry.fileName()));

    QFile sheet(folder.filePath(u"site.css"_s));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    const QByteArray css = sheet.readAll();
    // site.css and fromcss.png sit side by side in the folder, so the rewritten url() is the bare
    // quoted name and the @import of more.css stays valid.
    QVERIFY2(css.contains("url(\"fromcss.png\")") && css.contains("@import \"more.css\""), css.constData());
    QFile page(file);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    // These three bytes are the UTF-8 byte order mark.
    QVERIFY(html.startsWith("\xEF\xBB\xBF"));
    QVERIFY2(html.contains("<meta charset=\"utf-8\">") && !html.contains("iso-8859-1"), html.constData());
    QVERIFY(html.contains("src=\"page_files/Frame1.htm\""));
    // Saved from an address: its links lead back to the site.
    QVERIFY(html.contains(u"<a href=\"http://127.0.0.1:%1/next.html\">"_s.arg(m_port).toUtf8()));
    // A picture waiting for a script to load it shows its own picture in the copy.
    QVERIFY(html.contains("<img src=\"page_files/hidden.png\" style=\"display: none\">"));
    QFile frame(folder.filePath(u"Frame1.htm"_s));
    QVERIFY(frame.open(QIODevice::ReadOnly));
    // Frame1.htm lives in the same folder as its picture, so its img src is the bare name without
    // the folder prefix.
    QVERIFY(frame.readAll().contains("<img src=\"inframe.png\""));

    // The network is gone: everything the morsel shows comes from its folder.
    cleanupTestCase();
    const QImage offline = shot(QUrl::fromLocalFile(file).toString());
    QVERIFY(!offline.isNull());
    offline.save(QStringLiteral(ARTIFACTS_DIR "/markupdesk-offline.png"));
    // Both shots come from views sized 700 by 420, so the grabbed widgets are expected to match in
    // size.
    QCOMPARE(offline.size(), live.size());
    qint64 differing = 0;
    for (int y = 0; y < live.height(); ++y) {
        for (int x = 0; x < live.width(); ++x) {
            const QColor a = live.pixelColor(x, y), b = offline.pixelColor(x, y);
            // A pixel counts as different when its channel differences sum past 24: (200,100,50)
            // against (210,108,50) sums to 18 and is not counted.
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 24)
                ++differing;
        }
    }
    const double share = double(differing) / (live.width() * live.height());
    // The share must stay under half a percent, e.g. fewer than 1200 differing pixels in a 600 by
    // 400 grab.
    QVERIFY2(share < 0.005, qPrintable(u"%1 of the pixels differ"_s.arg(share)));

    // The saved morsel in the editor window, pictured for a look.
    QProcess edit;
    edit.start(QStringLiteral(BIN_DIR "/markupdesk-edit"),
        { file, u"--screenshot"_s, QStringLiteral(ARTIFACTS_DIR "/markupdesk-editor.png") });
    // Only the exit code and a readable screenshot are checked; the editor picture is saved as an
    // artifact and not compared.
    QVERIFY(edit.waitForFinished(120000));
    QCOMPARE(edit.exitCode(), 0);
    QVERIFY(!QImage(QStringLiteral(ARTIFACTS_DIR "/markupdesk-editor.png")).isNull());
}

void MorselSaveTest::unwritableFolderKeepsThePreviousFile()
{
    QTemporaryDir target;
    // keep.htm starts with known content so the test can show a failed save leaves it as it was.
    const QString file = MarkupDeskTest::writeFile(target.path(), u"keep.htm"_s, "previous");
    // The companion folder's name is taken by a file: the folder cannot be made.
    MarkupDeskTest::writeFile(target.path(), u"keep_files"_s, "in the way");
    const QString source = MarkupDeskTest::writeFile(m_dir.path(), u"source.htm"_s, "<p>new</p>");
    QString output;
    // The source is a local file URL inside m_dir, so this test needs no server; exit code 1 is
    // the failure the save reports when the folder cannot be made.
    QCOMPARE(runSave(QUrl::fromLocalFile(source).toString(), file, &output), 1);
    QVERIFY2(output.contains(u"cannot be made"_s), qPrintable(output));
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("previous"));
}

CONTROL_HOST_TEST_MAIN(MorselSaveTest)
#include "tst_morselsave.moc"
