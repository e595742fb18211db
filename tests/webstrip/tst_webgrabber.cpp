// What the host makes of the extension's requests: morsel files in the cache folder written through
// the piece writer, pictures copied under their own names, and the calls reaching the agent's own bus
// objects with the names, addresses and sizes of the grab. Failures answer with a reason and leave
// nothing half-done behind.
#include "loopbackwebserver.h"
#include "recordingagent.h"
#include "samplejpeg.h"
#include "testfiles.h"
#include "webgrabber.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The account that initTestCase creates on the local service and that every agent started by
// grabbed() signs in with; its password holds a space.
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;

// The one picture the tests compare against: the server's reply, the Base64 bytes a browser row
// sends and the expected saved file all come from this call, so the byte-for-byte compares hold as
// long as sampleJpeg gives the same bytes for the same size and colour.
QByteArray jpegBytes() { return sampleJpeg({ 8, 6 }, Qt::darkCyan); }

// Serves /photo.php as a JPEG picture and answers everything else with an error page.
void servePictures(httplib::Server& server)
{
    // The handler ignores the query string, so the picture rows' /photo.php?id=3 is answered here.
    server.Get("/photo.php", [](const httplib::Request&, httplib::Response& response) {
        const QByteArray jpeg = jpegBytes();
        response.set_content(jpeg.constData(), size_t(jpeg.size()), "image/jpeg");
    });
    // Any other path, such as /gone.jpg, gets this HTML body instead of an image, which the
    // grabber must turn down as no picture.
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>Not here</body></html>", "text/html");
    });
}

// Runs the grab on a thread of its own, as the host does, while this thread serves the agent.
QJsonObject grabBeside(WebGrabber& grabber, const QJsonObject& request)
{
    QJsonObject answer;
    bool done = false;
    // answer() blocks its thread while it talks to the agent, and the agent's bus objects live on
    // this thread; called directly here, it would stall the event loop that has to serve those
    // calls.
    std::thread caller([&] {
        answer = grabber.answer(request);
        done = true;
    });
    // Events are handled in 10 ms slices until the caller thread sets done, and join() then ends
    // that thread before answer is returned.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    caller.join();
    return answer;
}

} // namespace

// Each test function and data row starts with an empty cache folder, because cleanup() removes it.
// initTestCase requires the local service to be running and to hold the test account.
class TestWebGrabber : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    // WebGrabber is pointed at the "cache" subfolder of this temporary folder, not at the
    // temporary folder itself.
    QTemporaryDir m_cache;
    // A local HTTP server answering as servePictures sets up; its address() builds the src of the
    // picture rows.
    LoopbackWebServer m_pictures { servePictures };

    QString cacheFolder() const { return m_cache.filePath(u"cache"_s); }
    // Hidden files are listed too, so a leftover dot file also fails the checks that expect an
    // empty or single-file cache.
    QStringList cacheFiles() const { return QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden); }

    // One grab through a fresh agent; the one item it handed over.
    std::optional<GrabItem> grabbed(const QJsonObject& request, QJsonObject& answer)
    {
        // A fresh agent for each grab, so its grabJobs holds only what this one request handed
        // over.
        RecordingAgent agent;
        const QString why = agent.start(m_service, ann, password);
        // A failed start is logged, not fatal, so the row's own checks report what went wrong.
        if (!why.isEmpty())
            qWarning() << why;
        WebGrabber grabber(cacheFolder());
        answer = grabBeside(grabber, request);
        // Events still posted to the agent's window are delivered before its grabJobs are read.
        QCoreApplication::sendPostedEvents(&agent.window);
        // Anything but exactly one job with exactly one item counts as nothing handed over, so a
        // duplicate hand-over also yields nullopt.
        if (agent.window.grabJobs.size() != 1 || agent.window.grabJobs.first().items.size() != 1)
            return std::nullopt;
        return agent.window.grabJobs.first().items.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(ann, password));
    }

    // Qt Test calls this after every test function and every data row, so each row begins with no
    // cache folder.
    void cleanup() { QDir(cacheFolder()).removeRecursively(); }

    // Each row gives a request, the expected item name and source address, and substrings the
    // written .htm file must and must not contain.
    void selectionBecomesAMorsel_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("inFile");
        QTest::addColumn<QStringList>("notInFile");
        const QString page = u"http://example.org/news/today.html"_s;
        // The name comes from the text with its punctuation dropped ("Hello. World?" gives "Hello
        // World"). The height 48.6 is compared after truncation to 48. The html is kept unchanged,
        // under a saved-from comment and a title.
        QTest::newRow("plain") << QJsonObject { { u"grab"_s, u"selection"_s }, { u"title"_s, u"Today"_s },
            { u"url"_s, page }, { u"html"_s, u"<p>Hello. <img src=\"http://example.org/a.png\"></p>"_s },
            { u"text"_s, u"Hello. World?"_s }, { u"width"_s, 320 }, { u"height"_s, 48.6 } }
                               << u"Hello World"_s << page
                               << QStringList { u"<!-- saved from url=(0034)"_s + page, u"<title>Today</title>"_s,
                                      u"<p>Hello. <img src=\"http://example.org/a.png\"></p>"_s }
                               << QStringList { u"dir=rtl"_s };
        // With rtl set, the html is wrapped in a right-aligned div, using CRLF line ends.
        QTest::newRow("right to left") << QJsonObject { { u"grab"_s, u"selection"_s }, { u"title"_s, u"שלום"_s },
            { u"url"_s, page }, { u"html"_s, u"<b>שלום</b>"_s }, { u"text"_s, u"שלום"_s }, { u"rtl"_s, true } }
                                       << u"שלום"_s << page
                                       << QStringList { u"<div dir=rtl align=right>\r\n<b>שלום</b>\r\n</div>\r\n"_s }
                                       << QStringList();
        // With this address there is no source address and no saved-from comment; a missing title
        // gives an empty title element, and text made only of "?!" gives an empty name.
        QTest::newRow("outbind address, no title, only unsafe text")
            << QJsonObject { { u"grab"_s, u"selection"_s }, { u"url"_s, u"outbind://12/"_s },
                   { u"html"_s, u"<i>?</i>"_s }, { u"text"_s, u"?!"_s } }
            << QString() << QString() << QStringList { u"<title></title>"_s, u"<i>?</i>"_s }
            << QStringList { u"saved from url"_s, u"outbind"_s };
        // The title's markup is escaped in the file. Because the text is empty, the name is built
        // from the title's words: "</title><script>x()</script>" becomes "Title script x()
        // script". A fragment that opens with a table cell is wrapped in a table.
        QTest::newRow("hostile title stays text")
            << QJsonObject { { u"grab"_s, u"selection"_s }, { u"title"_s, u"</title><script>x()</script>"_s },
                   { u"url"_s, page }, { u"html"_s, u"<td>cell</td>"_s }, { u"text"_s, QString() } }
            << u"Title script x() script"_s << page
            << QStringList { u"&lt;/title&gt;&lt;script&gt;"_s, u"<table>\r\n<td>cell</td>"_s }
            << QStringList { u"<script>"_s };
    }

    void selectionBecomesAMorsel()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QString, name);
        QFETCH(QString, source);
        QFETCH(QStringList, inFile);
        QFETCH(QStringList, notInFile);
        QJsonObject answer;
        const std::optional<GrabItem> item = grabbed(request, answer);
        QCOMPARE(answer.value(u"ok"_s).toBool(), true);
        QVERIFY(item);
        QCOMPARE(item->name, name);
        QCOMPARE(item->sourceAddress, source);
        // The morsel lands directly in the cache folder, not in a subfolder of it, under a name
        // ending in .htm.
        QCOMPARE(QFileInfo(item->savePath).absolutePath(), cacheFolder());
        QVERIFY(QFileInfo(item->savePath).fileName().endsWith(u".htm"_s));
        QCOMPARE(item->width, qint32(request.value(u"width"_s).toDouble()));
        QCOMPARE(item->height, qint32(request.value(u"height"_s).toDouble()));
        // The file is decoded as UTF-8, so the right-to-left row's Hebrew text can match.
        const QString file = QString::fromUtf8(readAll(item->savePath));
        for (const QString& part : inFile)
            QVERIFY2(file.contains(part), qPrintable(part));
        for (const QString& part : notInFile)
            QVERIFY2(!file.contains(part), qPrintable(part));
    }

    void pageAndLinkGoByAddress_data()
    {
        QTest::addColumn<QString>("grab");
        QTest::addColumn<bool>("link");
        QTest::newRow("page") << u"page"_s << false;
        QTest::newRow("link") << u"link"_s << true;
    }

    void pageAndLinkGoByAddress()
    {
        QFETCH(QString, grab);
        QFETCH(bool, link);
        QJsonObject answer;
        // The title "the daily news." becomes the name "The daily news": its first letter is
        // raised and the final dot dropped.
        const std::optional<GrabItem> item = grabbed(
            { { u"grab"_s, grab }, { u"title"_s, u"the daily news."_s }, { u"url"_s, u"https://example.org/d"_s } },
            answer);
        QVERIFY(answer.value(u"ok"_s).toBool());
        QVERIFY(item);
        QCOMPARE(item->address, u"https://example.org/d"_s);
        QCOMPARE(item->name, u"The daily news"_s);
        // Only the "link" kind of grab sets the item's link flag; a "page" grab leaves it false.
        QCOMPARE(item->link, link);
    }

    void pictureIsCopiedUnderItsOwnName_data()
    {
        QTest::addColumn<bool>("fromBrowser"); // the extension sent the bytes, else the host downloads
        QTest::newRow("bytes from the browser") << true;
        QTest::newRow("downloaded") << false;
    }

    void pictureIsCopiedUnderItsOwnName()
    {
        QFETCH(bool, fromBrowser);
        const QString page = u"http://example.org/album.html"_s;
        // src points at the local server, with a query that the saved file name must not carry.
        QJsonObject request { { u"grab"_s, u"picture"_s }, { u"url"_s, page }, { u"title"_s, u"Album"_s },
            { u"src"_s, m_pictures.address(u"/photo.php?id=3"_s) } };
        if (fromBrowser)
            request.insert(u"data"_s, QString::fromLatin1(jpegBytes().toBase64()));
        QJsonObject answer;
        const std::optional<GrabItem> item = grabbed(request, answer);
        QVERIFY2(answer.value(u"ok"_s).toBool(), qPrintable(answer.value(u"error"_s).toString()));
        QVERIFY(answer.value(u"copied"_s).toBool());
        QVERIFY(item);
        // The saved name is the last segment of the src path, without its ".php" ending or its
        // query, plus ".jpg". The source address is the page, not the picture.
        QCOMPARE(item->savePath, cacheFolder() + u"/photo.jpg"_s);
        QCOMPARE(item->name, u"photo"_s);
        QCOMPARE(item->sourceAddress, page);
        QCOMPARE(readAll(item->savePath), jpegBytes());
        // Exactly one file remains, so no temporary or half-written copy is left beside it.
        QCOMPARE(cacheFiles(), QStringList { u"photo.jpg"_s });
    }

    void pictureThatCannotBeCopiedIsNotHandedOver_data()
    {
        QTest::addColumn<QJsonObject>("request");
        const QString page = u"http://example.org/album.html"_s;
        // Each row must fail: an HTML error page instead of an image, a local file named by a web
        // page, data that is not Base64, and an address whose scheme is not taken.
        QTest::newRow("error page is no picture") << QJsonObject { { u"grab"_s, u"picture"_s }, { u"url"_s, page },
            { u"src"_s, m_pictures.address(u"/gone.jpg"_s) } };
        QTest::newRow("web page naming a local file")
            << QJsonObject { { u"grab"_s, u"picture"_s }, { u"url"_s, page }, { u"src"_s, u"file:///etc/passwd"_s } };
        QTest::newRow("bytes that are not Base64") << QJsonObject { { u"grab"_s, u"picture"_s }, { u"url"_s, page },
            { u"src"_s, u"http://h/a.png"_s }, { u"data"_s, u"***"_s } };
        QTest::newRow("an address of another kind")
            << QJsonObject { { u"grab"_s, u"picture"_s }, { u"url"_s, page }, { u"src"_s, u"ftp://h/a.png"_s } };
    }

    void pictureThatCannotBeCopiedIsNotHandedOver()
    {
        QFETCH(QJsonObject, request);
        QJsonObject answer;
        // nullopt means no job with a single item reached the agent.
        QVERIFY(!grabbed(request, answer));
        QCOMPARE(answer.value(u"ok"_s).toBool(), false);
        QCOMPARE(answer.value(u"copied"_s).toBool(), false);
        QVERIFY(!answer.value(u"error"_s).toString().isEmpty());
        // A failure leaves nothing in the cache folder.
        QCOMPARE(cacheFiles(), QStringList());
    }

    void withoutAnAgentNoMorselIsWritten()
    {
        // No RecordingAgent is started here, so answer() can run on this thread without a bus to
        // serve.
        WebGrabber grabber(cacheFolder());
        const QJsonObject answer = grabber.answer(
            { { u"grab"_s, u"selection"_s }, { u"id"_s, 4 }, { u"html"_s, u"<p>x</p>"_s }, { u"text"_s, u"x"_s } });
        QCOMPARE(answer.value(u"ok"_s).toBool(), false);
        // The default of true makes a missing "agent" key fail this compare; the request's id must
        // come back unchanged.
        QCOMPARE(answer.value(u"agent"_s).toBool(true), false);
        QCOMPARE(answer.value(u"id"_s).toInt(), 4);
        QCOMPARE(cacheFiles(), QStringList());
    }
};

QTEST_MAIN(TestWebGrabber)
#include "tst_webgrabber.moc"
