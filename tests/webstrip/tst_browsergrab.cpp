// The extension in a real Chromium (and Firefox ESR): pages from a loopback server, a selection made in the page, in a
// frame or in right-to-left text, a picture and a page, each grabbed with the function the context
// menu calls. The grab travels through webstrip-host to the agent's own objects in this process; its
// upload window opens, "Upload Now" is clicked, and the local service then holds the piece.
#include "controlhosttest.h"
#include "inprocessagent.h"
#include "loopbackwebserver.h"
#include "postpanelids.h"
#include "samplejpeg.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

#include <httplib.h>

using namespace Qt::StringLiterals;
using namespace InProcess;

namespace {

// Each browser run, from starting node until it exits, may take up to this many milliseconds; past
// that, grabIn kills the driver and returns an empty answer, so the row fails on "ok".
constexpr int browserTimeoutMs = 90000;
// The account the agent creates and signs in with in initTestCase; every grab is uploaded into its
// "Web" folder.
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;

// A picture row compares the uploaded piece with the bytes from a fresh call here, so a picture
// kept as it is must match what the server sent for /photo.php.
QByteArray jpegBytes() { return sampleJpeg({ 40, 30 }, Qt::darkMagenta); }

const QMap<QString, QByteArray>& pages()
{
    // Built once, on the first call. Keys are request paths without any query. The pages link
    // relatively (more.html, pic/dot.png, deeper.html), so each saved piece shows whether those
    // addresses were made absolute.
    static const QMap<QString, QByteArray> pages {
        { u"/top.html"_s,
            "<html><head><title>Top page</title></head><body><p id=\"s\">Morning news. "
            "<a href=\"more.html\">More</a> <img src=\"pic/dot.png\"></p></body></html>" },
        { u"/frames.html"_s,
            "<html><head><title>Framed</title></head><body><p>Outside</p>"
            "<iframe name=\"inner\" src=\"sub/inner.html\"></iframe></body></html>" },
        { u"/sub/inner.html"_s,
            "<html><body><p id=\"s\">Inside the frame <a href=\"deeper.html\">link</a></p></body></html>" },
        { u"/rtl.html"_s,
            "<html><head><title>RTL</title></head><body><div DIR=\"RTL\"><p id=\"s\">שלום "
            "עולם</p></div></body></html>" },
        { u"/album.html"_s,
            "<html><head><title>Album</title></head><body><img id=\"p\" src=\"photo.php?id=3\"></body></html>" },
    };
    return pages;
}

// The test pages, with /photo.php served as a JPEG picture.
void servePages(httplib::Server& server)
{
    // The pattern ".*" sends every GET to this one handler. The query is not part of request.path,
    // so /photo.php?id=3 arrives here as "/photo.php".
    server.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
        const QString path = QString::fromStdString(request.path);
        if (path == u"/photo.php"_s) {
            const QByteArray jpeg = jpegBytes();
            response.set_content(jpeg.constData(), size_t(jpeg.size()), "image/jpeg");
        } else if (pages().contains(path)) {
            // Served with charset utf-8 so that the Hebrew text of /rtl.html reaches the browser
            // intact.
            response.set_content(pages()[path].toStdString(), "text/html; charset=utf-8");
        } else {
            // Linked paths such as /more.html or /pic/dot.png end here; the rows check only their
            // addresses, never their content.
            response.status = 404;
        }
    });
}

QString sourceFolder() { return QStringLiteral(VISTREL_SOURCE_DIR); }

// Answers an open image settings question with "keep pictures as they are"; false when none is open.
bool keepPictures()
{
    // A 50 ms timer calls this whether or not a question is up, so every check returns false
    // instead of acting.
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || ControlId::of(dialog) != PostPanelIds::Dialog::ImageSettings || !dialog->isVisible())
        return false;
    auto* keep = control<QRadioButton>(dialog, PostPanelIds::ImageSettings::KeepRadio);
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    // The dialog must have exactly one push button, so that clicking the first one is unambiguous.
    if (!keep || buttons.size() != 1)
        return false;
    // The click lands near the left edge at half the radio button's height, on the button itself.
    // The dialog's only push button then confirms the choice.
    QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(5, keep->height() / 2));
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    return true;
}

} // namespace

// Members are built in the order listed, so the service process and the temporary folders exist
// before the agent that uses them.
class TestBrowserGrab : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    QTemporaryDir m_folders;
    // One browser profile is shared by every run; initTestCase writes Chromium's host manifest
    // into it.
    QTemporaryDir m_profile;
    LoopbackWebServer m_pages { servePages };
    Agent m_agent;
    // The uuid of the "Web" folder, where every grab row uploads and then checks the service.
    QString m_folderUuid;

    // Runs one grab in the browser while this thread serves the agent; the extension's answer, and the
    // selection's link and picture addresses as the page has them afterwards.
    QJsonObject grabIn(const QString& browser, const QJsonObject& job, QStringList* liveLinks = nullptr)
    {
        // Adds the browser paths, the extension folder and the profile to the caller's job. The
        // whole job goes to <browser>grab.mjs as one compact JSON argument.
        QJsonObject full = job;
        full.insert(u"chromium"_s, u"/usr/bin/chromium"_s);
        full.insert(u"firefox"_s, u"/usr/bin/firefox-esr"_s);
        full.insert(u"extension"_s, sourceFolder() + u"/webstrip/extension"_s);
        full.insert(u"profile"_s, m_profile.path());
        QProcess node;
        node.setWorkingDirectory(sourceFolder() + u"/tests/webstrip/browser"_s);
        node.setProcessChannelMode(QProcess::SeparateChannels);
        node.start(u"node"_s,
            { browser + u"grab.mjs"_s, QString::fromUtf8(QJsonDocument(full).toJson(QJsonDocument::Compact)) });
        // qWaitFor keeps this thread's event loop running, so the agent can answer webstrip-host
        // while the driver works. A blocking wait would leave the grab unanswered.
        if (!node.waitForStarted()
            || !QTest::qWaitFor([&] { return node.state() == QProcess::NotRunning; }, browserTimeoutMs)) {
            node.kill();
            node.waitForFinished();
            return {};
        }
        // Standard error is only logged; the result is judged from standard output alone.
        const QByteArray errors = node.readAllStandardError();
        if (!errors.isEmpty())
            qWarning().noquote() << errors;
        // Output that is not a JSON object gives an empty object, so its "ok" reads false and the
        // row fails with the empty answer shown.
        const QJsonObject output = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
        if (liveLinks) {
            for (const QJsonValue& link : output.value(u"liveLinks"_s).toArray())
                liveLinks->append(link.toString());
        }
        return output.value(u"answer"_s).toObject();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFileInfo::exists(u"/usr/bin/chromium"_s)
            || !QFileInfo::exists(sourceFolder() + u"/tests/webstrip/browser/node_modules/playwright-core"_s))
            QSKIP("Chromium or playwright-core is not installed (scripts/install-deps.sh)");
        // The agent needs the local service running before it can create and sign in to the test
        // account.
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        const QString failure = m_agent.start(m_service, m_folders, ann, password);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_folderUuid = m_agent.createFolder(u"Web"_s);
        QVERIFY(!m_folderUuid.isEmpty());
        // The host's manifest in the test profile's own folder, where Chromium looks first.
        QJsonObject manifest { { u"name"_s, u"norvane.vistrel.webstrip"_s },
            { u"description"_s, u"Vistrel web grabbing"_s },
            { u"path"_s, qEnvironmentVariable("VISTREL_BIN_DIR") + u"/webstrip-host"_s }, { u"type"_s, u"stdio"_s },
            { u"allowed_origins"_s, QJsonArray { u"chrome-extension://gohalfmanhdbljjfmjjgclcdhomljkdc/"_s } } };
        // Chromium finds the manifest by file name, which must equal the host's "name" field.
        QVERIFY(QDir(m_profile.path()).mkpath(u"NativeMessagingHosts"_s));
        QVERIFY(writeFile(m_profile.filePath(u"NativeMessagingHosts/norvane.vistrel.webstrip.json"_s),
            QJsonDocument(manifest).toJson()));
        // Firefox reads host manifests only from the user's own folder (the test session's home).
        manifest.remove(u"allowed_origins"_s);
        // Firefox names the permitted extension by its id, where Chromium names an origin.
        manifest.insert(u"allowed_extensions"_s, QJsonArray { u"webstrip@vistrel.norvane"_s });
        const QString firefoxHosts = QDir::homePath() + u"/.mozilla/native-messaging-hosts"_s;
        QVERIFY(QDir().mkpath(firefoxHosts));
        QVERIFY(writeFile(firefoxHosts + u"/norvane.vistrel.webstrip.json"_s, QJsonDocument(manifest).toJson()));
    }

    // A row that failed half-way leaves no window for the next one to take.
    void cleanup()
    {
        // QPointer turns null once a window has been deleted, so only windows still alive are
        // rejected.
        for (const QPointer<UploadWindow>& window : std::as_const(m_agent.uploadWindows)) {
            if (window)
                window->reject();
        }
        m_agent.uploadWindows.clear();
    }

    void grabReachesTheService_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QJsonObject>("job");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("inPiece"); // as the saved page has it; empty for a picture
        QTest::addColumn<QStringList>("liveLinks"); // as the page must still have them
        const QString top = m_pages.address(u"/top.html"_s);
        // Selecting "#s" in top.html names the piece "Morning news More". The piece holds absolute
        // addresses, while the page must still show the relative more.html and pic/dot.png.
        QTest::newRow("selection in the page")
            << u"chromium"_s
            << QJsonObject { { u"url"_s, top }, { u"select"_s, QJsonObject { { u"selector"_s, u"#s"_s } } } }
            << u"Morning news More"_s << top
            << QStringList { u"<title>Top page</title>"_s, u"href=\""_s + m_pages.address(u"/more.html"_s),
                   u"src=\""_s + m_pages.address(u"/pic/dot.png"_s) }
            << QStringList { u"more.html"_s, u"pic/dot.png"_s };
        const QString framed = m_pages.address(u"/frames.html"_s);
        // The frame's relative deeper.html resolves against /sub/inner.html, giving
        // /sub/deeper.html.
        QTest::newRow("selection in a frame")
            << u"chromium"_s
            << QJsonObject { { u"url"_s, framed },
                   { u"select"_s, QJsonObject { { u"frame"_s, u"inner"_s }, { u"selector"_s, u"#s"_s } } } }
            << u"Inside the frame link"_s << framed
            << QStringList { u"<title>Framed</title>"_s, u"href=\""_s + m_pages.address(u"/sub/deeper.html"_s) }
            << QStringList { u"deeper.html"_s };
        const QString rtl = m_pages.address(u"/rtl.html"_s);
        // The page writes DIR="RTL", but the saved piece is expected in lower case with
        // align="right" added; no links remain afterwards.
        QTest::newRow("right-to-left selection")
            << u"chromium"_s
            << QJsonObject { { u"url"_s, rtl }, { u"select"_s, QJsonObject { { u"selector"_s, u"#s"_s } } } }
            << u"שלום עולם"_s << rtl << QStringList { u"<div dir=\"rtl\" align=\"right\">"_s, u"שלום עולם"_s }
            << QStringList();
        const QString album = m_pages.address(u"/album.html"_s);
        // An empty inPiece makes grabReachesTheService compare the piece byte for byte with
        // jpegBytes(). The name "photo" comes from the picture's address.
        QTest::newRow("picture") << u"chromium"_s
                                 << QJsonObject { { u"url"_s, album },
                                        { u"info"_s,
                                            QJsonObject { { u"mediaType"_s, u"image"_s },
                                                { u"srcUrl"_s, m_pages.address(u"/photo.php?id=3"_s) } } } }
                                 << u"photo"_s << album << QStringList() << QStringList();
        // The Firefox rows are added only when Firefox ESR is installed; otherwise only the
        // Chromium rows run.
        if (!QFileInfo::exists(u"/usr/bin/firefox-esr"_s))
            return;
        // Unlike the Chromium row, this one does not expect the picture's src in the piece, only
        // the link.
        QTest::newRow("Firefox: selection in the page")
            << u"firefox"_s
            << QJsonObject { { u"url"_s, top }, { u"select"_s, QJsonObject { { u"selector"_s, u"#s"_s } } } }
            << u"Morning news More"_s << top
            << QStringList { u"<title>Top page</title>"_s, u"href=\""_s + m_pages.address(u"/more.html"_s) }
            << QStringList { u"more.html"_s, u"pic/dot.png"_s };
        QTest::newRow("Firefox: picture") << u"firefox"_s
                                          << QJsonObject { { u"url"_s, album },
                                                 { u"info"_s,
                                                     QJsonObject { { u"mediaType"_s, u"image"_s },
                                                         { u"srcUrl"_s, m_pages.address(u"/photo.php?id=3"_s) } } } }
                                          << u"photo"_s << album << QStringList() << QStringList();
    }

    void grabReachesTheService()
    {
        QFETCH(QString, browser);
        QFETCH(QJsonObject, job);
        QFETCH(QString, name);
        QFETCH(QString, page);
        QFETCH(QStringList, inPiece);
        QFETCH(QStringList, liveLinks);
        // A job with a picture first asks how to treat pictures: kept as they are, so it arrives unchanged.
        QTimer answerQuestion;
        connect(&answerQuestion, &QTimer::timeout, this, [] { keepPictures(); });
        answerQuestion.start(50);
        QStringList linksAfter;
        const QJsonObject answer = grabIn(browser, job, &linksAfter);
        QVERIFY2(answer.value(u"ok"_s).toBool(), QJsonDocument(answer).toJson().constData());
        QCOMPARE(linksAfter, liveLinks);
        UploadWindow* window = m_agent.preparedUploadWindow();
        // The timer is stopped only after the prepared window is fetched, because the question can
        // still appear while the window is being prepared.
        answerQuestion.stop();
        QVERIFY(window);
        QCOMPARE(window->job().items.size(), 1);
        const GrabItem item = window->job().items.first();
        QCOMPARE(item.name, name);
        QCOMPARE(item.sourceAddress, page);
        const QByteArray piece = readAll(item.savePath);
        QVERIFY(!piece.isEmpty());
        // Picture rows only: the piece must equal the served JPEG, which proves "keep as they are"
        // was chosen.
        if (inPiece.isEmpty())
            QCOMPARE(piece, jpegBytes());
        // A piece is a page: the window saved it again through the editor, which writes the document as
        // its browser holds it (names in lower case, values quoted).
        const QString saved = QString::fromUtf8(piece);
        for (const QString& part : inPiece)
            QVERIFY2(saved.contains(part, Qt::CaseInsensitive), qPrintable(part + u" in "_s + saved));

        QVERIFY(m_agent.pickFolder(*window, u"Web"_s));
        // The upload name comes from the data tag, with spaces and colons made hyphens: "Firefox:
        // picture" becomes "webstrip-Firefox--picture".
        QVERIFY(m_agent.uploadNow(window,
            u"webstrip-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').replace(u':', u'-')));
        const QString token = m_agent.session.token();
        // Polls until some file in the folder holds exactly the piece's bytes, or until
        // uploadTimeoutMs runs out.
        QTRY_VERIFY_WITH_TIMEOUT(m_service.folderFiles(m_folderUuid, token).values().contains(piece), uploadTimeoutMs);
        // The folder page must show the item's name as a heading, which ties the upload to the
        // grabbed item.
        QVERIFY(m_service.folderPage(m_folderUuid, token).contains(u"<h2>"_s + name));
    }

    void pageIsGrabbedByItsAddress()
    {
        const QString top = m_pages.address(u"/top.html"_s);
        // With neither "select" nor "info" in the job, the extension grabs the whole page by its
        // address.
        const QJsonObject answer = grabIn(u"chromium"_s, { { u"url"_s, top } });
        QVERIFY2(answer.value(u"ok"_s).toBool(), QJsonDocument(answer).toJson().constData());
        UploadWindow* window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        const GrabItem item = window->job().items.first();
        QCOMPARE(item.address, top);
        QCOMPARE(item.name, u"Top page"_s);
        // A page grabbed by its address is not marked as a link, and its name is the page's title.
        QVERIFY(!item.link);
        // Closing here leaves no prepared window behind for cleanup or a later test.
        window->close();
    }
};

// Runs the test class through the control-host test entry point.
CONTROL_HOST_TEST_MAIN(TestBrowserGrab)
#include "tst_browsergrab.moc"
