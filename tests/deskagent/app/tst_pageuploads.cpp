// Web pages as upload items, from the grab to the service, in the agent's real upload windows: a page
// grabbed by its address, ".htm" files with their "_files" folders picked or handed over by the file
// manager, a converted Word document, and a page that never finishes loading. The
// agent's own objects run in this process, signed in to a local service, with the real controls. This
// program does not link Qt WebEngine: the first test sees the agent map it only once a page comes.
#include "controlhosttest.h"
#include "inprocessagent.h"
#include "itemsheetids.h"
#include "loopbackwebserver.h"
#include "samplepage.h"
#include "testfiles.h"
#include "ui/linklabel.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using namespace InProcess;
namespace ItemIds = ItemSheetIds;

namespace {

const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;

using SamplePage::html;
using SamplePage::styleSheet;
const QByteArray& picture = SamplePage::picture;

// Whether a library whose file name starts with `name` is mapped into this process.
bool mapped(const QByteArray& name)
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = maps.readAll();
    return text.contains('/' + name);
}

bool hasRedPixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    }
    return false;
}

// A page as saved in the cache: the file and each file of its "_files" folder, by name below the
// folder the page lies in.
QMap<QString, QByteArray> savedPage(const QString& savePath)
{
    QMap<QString, QByteArray> files;
    const QFileInfo page(savePath);
    files.insert(page.fileName(), readAll(savePath));
    const QString folder = page.path() + u'/' + page.completeBaseName() + u"_files"_s;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(page.path()).relativeFilePath(path), readAll(path));
    }
    return files;
}

// The service's copy of a page uploaded under `name`: the page and its resources ("name_files/...").
QMap<QString, QByteArray> uploadedPage(const QMap<QString, QByteArray>& folder, const QString& name)
{
    QMap<QString, QByteArray> files;
    const QString stem = QFileInfo(name).completeBaseName();
    for (auto it = folder.cbegin(); it != folder.cend(); ++it) {
        if (it.key() == name || it.key().startsWith(stem + u"_files/"_s))
            files.insert(it.key(), it.value());
    }
    return files;
}

QList<QByteArray> sorted(QList<QByteArray> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace

class TestPageUploads : public QObject {
    Q_OBJECT

    QTemporaryDir m_folders;
    LocalServiceProcess m_service;
    std::atomic<bool> m_release { false };
    LoopbackWebServer m_pages { [this](httplib::Server& server) { servePages(server); } };
    Agent m_agent;
    QString m_folderUuid;

    void servePages(httplib::Server& server)
    {
        server.Get("/trip/index.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(html("").toStdString(), "text/html");
        });
        server.Get("/trip/style.css", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(styleSheet.toStdString(), "text/css");
        });
        server.Get("/trip/picture.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(picture.toStdString(), "image/png");
        });
        // The start of a page, then the connection held until the test ends.
        server.Get("/hang.html", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/html", [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    const std::string start = "<html><body><p>Loading for ever";
                    sink.write(start.data(), start.size());
                    return true;
                }
                using namespace std::chrono_literals;
                for (int i = 0; i < 1200 && !m_release; ++i)
                    std::this_thread::sleep_for(50ms);
                sink.done();
                return true;
            });
        });
    }

    QString token() const { return m_agent.session.token(); }

    // A page saved from a browser with its "_files" folder, below the test's folder.
    QString writeSavedPage(const QString& name, const QByteArray& heading = "Our trip")
    {
        const QString stem = m_folders.filePath(name);
        const QFileInfo info(stem);
        const QByteArray files = (info.completeBaseName() + u"_files/"_s).toUtf8();
        QDir().mkpath(info.path() + u'/' + QString::fromUtf8(files));
        const bool written = writeFile(stem, html(files, heading))
            && writeFile(info.path() + u'/' + QString::fromUtf8(files) + u"style.css"_s, styleSheet)
            && writeFile(info.path() + u'/' + QString::fromUtf8(files) + u"picture.png"_s, picture);
        return written ? stem : QString();
    }

    // The item control of the window's selected item (one of them when there are several).
    static QWidget* itemControl(UploadWindow& window, int index = 0)
    {
        QList<QWidget*> items;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (ControlId::of(widget) == ItemIds::Dialog::Item)
                items.append(widget);
        }
        return items.value(index);
    }

    // Uploads the window's items into the test folder; the folder's files on the service afterwards.
    QMap<QString, QByteArray> upload(UploadWindow* window, const QString& screenshot)
    {
        if (!m_agent.pickFolder(*window, u"Pages"_s)) {
            qWarning("the folder cannot be picked");
            return {};
        }
        if (!m_agent.uploadNow(window, screenshot)) {
            qWarning("the upload did not end");
            int shot = 0;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible())
                    saveScreenshot(*top, screenshot + u"-failed-%1"_s.arg(++shot));
            }
            return {};
        }
        return m_service.folderFiles(m_folderUuid, token());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        const QString failure = m_agent.start(m_service, m_folders, ann, password);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_folderUuid = m_agent.createFolder(u"Pages"_s);
        QVERIFY(!m_folderUuid.isEmpty());
    }

    void cleanupTestCase() { m_release = true; }

    void cleanup()
    {
        for (const QPointer<UploadWindow>& window : std::as_const(m_agent.uploadWindows)) {
            if (window)
                window->reject();
        }
        m_agent.uploadWindows.clear();
    }

    // First: Qt WebEngine is not mapped while windows hold no page, the one made ahead included; the
    // first page maps it.
    void webEngineWaitsForTheFirstPage()
    {
        QVERIFY2(!mapped("libQt6WebEngineCore"), "this test must run before any page was opened");
        const QString text = m_folders.filePath(u"plain.txt"_s);
        QVERIFY(writeFile(text, "plain\n"));
        auto handed = fromClient<bool>([text](AgentConnection& agent) { return agent.grabFile(text, {}, u"Plain"_s); });
        QVERIFY(answerOf(handed));
        QPointer<UploadWindow> window(m_agent.preparedUploadWindow());
        QVERIFY(window);
        window->reject();
        QTRY_VERIFY(!window);
        QTRY_VERIFY(m_agent.window().grabCommands().uploadWindowReserve().spare());
        QVERIFY(mapped("libitemsheet.so"));
        QVERIFY(mapped("libpostpanel.so"));
        QVERIFY(!mapped("libmarkupdesk.so"));
        QVERIFY(!mapped("libQt6WebEngine"));

        const QString page = writeSavedPage(u"first/first.htm"_s);
        handed = fromClient<bool>([page](AgentConnection& agent) { return agent.grabFile(page, {}, u"First"_s); });
        QVERIFY(answerOf(handed));
        window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        QVERIFY(mapped("libmarkupdesk.so"));
        QVERIFY(mapped("libQt6WebEngineCore"));
        window->reject();
    }

    // A page grabbed by its address: its card shows in the Thumbnail box, and the service holds the page
    // and every file of its "_files" folder as saved, and lists it with its thumbnail.
    void grabbedPageArrivesWithItsResources()
    {
        const QString address = m_pages.address(u"/trip/index.html"_s);
        auto handed = fromClient<bool>(
            [address](AgentConnection& agent) { return agent.grabWebAddress(address, u"Trip"_s, false); });
        QVERIFY(answerOf(handed));
        UploadWindow* window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        QVERIFY(window->windowTitle().startsWith(u"Upload Web Page"_s));
        QWidget* item = itemControl(*window);
        QVERIFY(item);
        auto* box = control<QWidget>(item, ItemIds::Item::ThumbnailList);
        QVERIFY(box && box->isVisible());
        QVERIFY(hasRedPixel(box->grab().toImage()));
        QVERIFY(control<LinkLabel>(item, ItemIds::Item::EditContentLink)->isVisible());

        const QString savePath = window->job().items.first().savePath;
        const QMap<QString, QByteArray> saved = savedPage(savePath);
        QVERIFY(sorted(saved.values()).contains(picture));
        QVERIFY(sorted(saved.values()).contains(styleSheet));
        const QMap<QString, QByteArray> folder = upload(window, u"page-grabbed"_s);
        const QMap<QString, QByteArray> uploaded = uploadedPage(folder, QFileInfo(savePath).fileName());
        QVERIFY2(uploaded.size() == saved.size(),
            qPrintable(folder.keys().join(u", "_s) + u" / "_s + saved.keys().join(u", "_s)));
        QCOMPARE(sorted(uploaded.values()), sorted(saved.values()));
        QVERIFY(folder.contains(QFileInfo(savePath).completeBaseName() + u".qz_thumb"_s));
        const QString page = m_service.folderPage(m_folderUuid, token());
        QVERIFY(page.contains(u"<h2>Trip.htm</h2>"_s));
        QVERIFY(page.contains(u".qz_thumb"_s));
    }

    // A ".htm" file with its "_files" folder, picked (a client's grab job) or handed over by the file
    // manager's command, arrives with its resources.
    void savedPageFromDiskArrivesWithItsResources_data()
    {
        QTest::addColumn<bool>("fromFileManager");
        QTest::newRow("picked") << false;
        QTest::newRow("file manager") << true;
    }

    void savedPageFromDiskArrivesWithItsResources()
    {
        QFETCH(bool, fromFileManager);
        const QString name = fromFileManager ? u"Shelf"_s : u"Picked"_s;
        const QString path = writeSavedPage(name.toLower() + u"/"_s + name + u".htm"_s, name.toUtf8() + " heading");
        QVERIFY(!path.isEmpty());
        if (fromFileManager) {
            QProcess shellverb;
            shellverb.setProcessChannelMode(QProcess::ForwardedChannels);
            shellverb.start(qEnvironmentVariable("VISTREL_BIN_DIR") + u"/shellverb"_s, { path });
            QVERIFY(shellverb.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(shellverb.state() == QProcess::NotRunning, windowTimeoutMs);
            QCOMPARE(shellverb.exitCode(), 0);
        } else {
            auto handed = fromClient<bool>([path, name](AgentConnection& agent) {
                qint32 id = 0;
                return agent.grabStart(id) && agent.grabUrl(id, path, name, {}, {}, false) && agent.grabEnd(id);
            });
            QVERIFY(answerOf(handed));
        }
        UploadWindow* window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        const QString savePath = window->job().items.first().savePath;
        QVERIFY(savePath != path);
        const QMap<QString, QByteArray> saved = savedPage(savePath);
        QVERIFY(saved.first().contains(name.toUtf8() + " heading"));
        const QMap<QString, QByteArray> uploaded
            = uploadedPage(upload(window, u"page-from-disk-"_s + name.toLower()), QFileInfo(savePath).fileName());
        QCOMPARE(sorted(uploaded.values()), sorted(saved.values()));
        QVERIFY(uploaded.values().contains(picture));
        QVERIFY(uploaded.values().contains(styleSheet));
    }

    // A Word document, with conversion chosen, is converted and arrives as a page.
    void aWordDocumentArrivesAsAPage()
    {
        if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty())
            QSKIP("LibreOffice (soffice) is not installed; scripts/install-deps.sh installs it");
        const QString text = m_folders.filePath(u"word/Report.fodt"_s);
        QVERIFY(QDir().mkpath(QFileInfo(text).path()));
        QVERIFY(writeFile(text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
            "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
            "<text:h text:outline-level=\"1\">Trip report</text:h><text:p>We went to the sea.</text:p>"
            "</office:text></office:body></office:document>\n"));
        QProcess soffice;
        soffice.start(u"soffice"_s,
            { u"-env:UserInstallation="_s + QUrl::fromLocalFile(m_folders.filePath(u"soffice-profile"_s)).toString(),
                u"--headless"_s, u"--norestore"_s, u"--convert-to"_s, u"doc"_s, u"--outdir"_s, QFileInfo(text).path(),
                text });
        QVERIFY(soffice.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(soffice.state() == QProcess::NotRunning, uploadTimeoutMs);
        const QString document = m_folders.filePath(u"word/Report.doc"_s);
        QVERIFY(QFileInfo(document).size() > 0);
        // Word documents are converted, without asking.
        SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"ConvertDocument"_s, 1);
        SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"ShowConvertSettings"_s, 0);
        auto handed = fromClient<bool>(
            [document](AgentConnection& agent) { return agent.grabFile(document, {}, u"Report"_s); });
        QVERIFY(answerOf(handed));
        QPointer<UploadWindow> window;
        QTRY_VERIFY_WITH_TIMEOUT(!m_agent.uploadWindows.isEmpty(), windowTimeoutMs);
        window = m_agent.uploadWindows.takeFirst();
        // The conversion takes a LibreOffice start of its own before the page is loaded.
        QTRY_VERIFY_WITH_TIMEOUT(window && window->isPrepared(), uploadTimeoutMs);
        QWidget* item = itemControl(*window);
        QVERIFY(control<LinkLabel>(item, ItemIds::Item::EditContentLink)->isVisible());
        const QMap<QString, QByteArray> folder = upload(window, u"page-word"_s);
        SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"ConvertDocument"_s, 0);
        const QStringList pages = folder.keys().filter(QRegularExpression(u"^QZ.*\\.htm$"_s));
        QCOMPARE(pages.size(), 1);
        QVERIFY(folder.value(pages.first()).contains("We went to the sea."));
        QVERIFY(folder.keys().filter(u".doc"_s).isEmpty());
        QVERIFY(m_service.folderPage(m_folderUuid, token()).contains(u"<h2>Report.htm</h2>"_s));
    }

    // A page whose server never ends the answer: within the limit the item says it could not be
    // prepared, and the window is ready and usable.
    void aPageThatNeverEndsIsGivenUp()
    {
        qputenv("VISTREL_PAGE_TIME_LIMIT_MS", "4000");
        const QString address = m_pages.address(u"/hang.html"_s);
        auto handed = fromClient<bool>(
            [address](AgentConnection& agent) { return agent.grabWebAddress(address, u"Endless"_s, false); });
        QVERIFY(answerOf(handed));
        QPointer<UploadWindow> window(m_agent.preparedUploadWindow());
        qunsetenv("VISTREL_PAGE_TIME_LIMIT_MS");
        QVERIFY(window);
        QWidget* item = itemControl(*window);
        auto* status = control<QLabel>(item, ItemIds::Item::ProgressText);
        QVERIFY(status && status->isVisible());
        QVERIFY2(status->text().startsWith(u"The page could not be prepared"_s), qPrintable(status->text()));
        QVERIFY2(status->text().contains(u"4 seconds"_s), qPrintable(status->text()));
        saveScreenshot(*window, u"upload-window-page-not-prepared"_s);
        // The window still answers: its name box takes text and Cancel closes it.
        auto* name = control<QLineEdit>(item, ItemIds::Item::NameBox);
        QVERIFY(name);
        name->clear();
        QTest::keyClicks(name, u"Still here"_s);
        QCOMPARE(name->text(), u"Still here"_s);
        QTest::mouseClick(control<QPushButton>(window, UploadWindow::CancelButton), Qt::LeftButton);
        QTRY_VERIFY(!window);
    }

    // Two pages in one window, each with its card: the picture a reviewer looks at.
    void twoPagesInOneWindow()
    {
        const QString first = writeSavedPage(u"two/One.htm"_s, "The first page");
        const QString second = writeSavedPage(u"two/TWO.HTM"_s, "The second page");
        auto handed = fromClient<bool>([first, second](AgentConnection& agent) {
            qint32 id = 0;
            return agent.grabStart(id) && agent.grabUrl(id, first, u"One"_s, {}, {}, false)
                && agent.grabUrl(id, second, u"Two"_s, {}, {}, false) && agent.grabEnd(id);
        });
        QVERIFY(answerOf(handed));
        UploadWindow* window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        QVERIFY(window->windowTitle().startsWith(u"Upload 2 File(s)"_s));
        auto* tabs = window->findChild<QTabBar*>();
        QVERIFY(tabs && tabs->count() == 2);
        for (int index = 0; index < 2; ++index) {
            tabs->setCurrentIndex(index);
            QWidget* item = itemControl(*window, index);
            QTRY_VERIFY(item->isVisible());
            auto* box = control<QWidget>(item, ItemIds::Item::ThumbnailList);
            QVERIFY(box && box->isVisible());
            QVERIFY(hasRedPixel(box->grab().toImage()));
            saveScreenshot(*window, u"upload-window-two-pages-%1"_s.arg(index + 1));
        }
        window->reject();
    }
};

CONTROL_HOST_TEST_MAIN(TestPageUploads)
#include "tst_pageuploads.moc"
