// Web pages as upload items, on a real Qt WebEngine page (offscreen) through the real HTML editor
// control: a page from a local HTTP server and ".htm" files with their "_files" folders are loaded,
// saved with their resources and rendered into a card; a page that never finishes does not hold the
// item; "Edit Content" saves what the user changed. The controls are made through the classes file.
#include "controlhosttest.h"
#include "controls/iqzhtmleditor.h"
#include "edithtmldialog.h"
#include "findcontrol.h"
#include "itemsheetids.h"
#include "noticelog.h"
#include "pagecard.h"
#include "samplepage.h"
#include "screenshot.h"
#include "sharefileui.h"
#include "thumbnailbox.h"
#include "ui/componentregistry.h"
#include "ui/controlfactory.h"
#include "ui/linklabel.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
namespace Id = ItemSheetIds;

namespace {

// Upper bound for the WebEngine loads, saves and renders, which can be slow offscreen.
constexpr int pageTimeoutMs = 60000;

using SamplePage::html;
using SamplePage::styleSheet;
// The same bytes are served and written beside the saved pages, so the copied resources can be
// compared byte for byte.
const QByteArray& pagePicture = SamplePage::picture;

// QVERIFY and QCOMPARE return from this helper only, so the caller goes on after a failure is
// recorded.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// An unreadable file gives an empty array, which the contains checks then fail.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below folder, by content.
QList<QByteArray> contentsUnder(const QString& folder)
{
    QList<QByteArray> contents;
    // Subfolders are walked too, so resources saved in nested folders are found.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        contents << readFile(it.next());
    return contents;
}

// Loads a component library and calls its registerComponents entry, which must answer
// RegistrationDone; RTLD_LOCAL keeps its symbols out of the global namespace.
void registerLibrary(const char* path)
{
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    const auto registerComponents = reinterpret_cast<int (*)()>(dlsym(library, "registerComponents"));
    QVERIFY(registerComponents);
    QCOMPARE(registerComponents(), int(ComponentRegistry::RegistrationDone));
    dlclose(library);
}

// Loose bounds, so JPEG artefacts around the page's red box still count as red.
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

}

class PageItemsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cropWhiteMargins_data();
    void cropWhiteMargins();
    void pageIsSavedWithItsResourcesAndCarded_data();
    void pageIsSavedWithItsResourcesAndCarded();
    void pageThatNeverEndsIsGivenUp_data();
    void pageThatNeverEndsIsGivenUp();
    void editContentSavesTheChange_data();
    void editContentSavesTheChange();
    void editorOnlyForSavedPages();

private:
    QString address(const QString& path) const { return u"http://127.0.0.1:%1/%2"_s.arg(m_port).arg(path); }
    // A page item set up as the upload list does, shown in m_host.
    void setUp(IShareFileUI& item, QWidget* widget, const QString& url, bool isPage, const QString& source);

    // Holds the classes file, the saved pages and every item's cache folder for the whole run.
    QTemporaryDir m_dir;
    // A shown parent for each item widget, so the pages load and paint as they would on screen.
    QWidget m_host;
    httplib::Server m_server;
    std::thread m_thread;
    // Set at cleanup so the held hang.html response stops waiting.
    std::atomic<bool> m_release { false };
    int m_port = 0;
    // Collects the notices of every item; each test clears it before opening its item.
    NoticeLog m_log;
};

void PageItemsTest::initTestCase()
{
    // Points the classes file into the temporary folder before anything registers, so the
    // registrations land in a file of this run.
    qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(m_dir.filePath(u"classes.conf"_s)));
    registerLibrary(ITEMSHEET_LIBRARY);
    registerLibrary(MARKUPDESK_LIBRARY);

    m_server.Get("/trip/index.html",
        [](const httplib::Request&, httplib::Response& res) { res.set_content(html("").toStdString(), "text/html"); });
    m_server.Get("/trip/style.css",
        [](const httplib::Request&, httplib::Response& res) { res.set_content(styleSheet.toStdString(), "text/css"); });
    m_server.Get("/trip/picture.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(pagePicture.toStdString(), "image/png");
    });
    // Answers with the start of a page and then holds the connection until the test ends.
    m_server.Get("/hang.html", [this](const httplib::Request&, httplib::Response& res) {
        // The provider is called with the bytes sent so far: at offset 0 it sends the page's
        // start, then it blocks up to 600 × 50 ms, 30 s, or until m_release, and ends the body.
        res.set_chunked_content_provider("text/html", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                const std::string start = "<html><body><p>Loading for ever";
                sink.write(start.data(), start.size());
                return true;
            }
            for (int i = 0; i < 600 && !m_release; ++i)
                std::this_thread::sleep_for(50ms);
            sink.done();
            return true;
        });
    });
    // A positive port means the bind worked; the listening loop blocks, so it runs on its own
    // thread.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    QVERIFY(m_port > 0);
    m_thread = std::thread([this] { m_server.listen_after_bind(); });

    // A page saved from a browser, with its "_files" folder; and the same with its name in capitals.
    for (const QString& name : { u"saved/trip"_s, u"saved/TRIP2"_s }) {
        const QString stem = m_dir.filePath(name);
        // For saved/trip this is "trip_files/", the prefix the page uses for its resources; TRIP2
        // also gets an upper-case ".HTM".
        const QString files = QFileInfo(stem).fileName() + u"_files/"_s;
        writeFile(stem + (name.endsWith(u'2') ? u".HTM"_s : u".htm"_s), html(files.toUtf8()));
        writeFile(stem + u"_files/style.css"_s, styleSheet);
        writeFile(stem + u"_files/picture.png"_s, pagePicture);
    }
    m_host.resize(900, 500);
    // Shown once here and reused as the parent of every item.
    m_host.show();
}

void PageItemsTest::cleanupTestCase()
{
    // Releasing the held response first keeps stop and join from waiting out its 30 s.
    m_release = true;
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

void PageItemsTest::cropWhiteMargins_data()
{
    QTest::addColumn<QRect>("content");
    QTest::addColumn<QRect>("expected");
    // With no content the all-white page still crops to 2×2, not to nothing.
    QTest::newRow("all white") << QRect() << QRect(0, 0, 2, 2);
    // Content keeps one pixel of white around it: 10,20 30×5 becomes 9,19 32×7.
    QTest::newRow("inside") << QRect(10, 20, 30, 5) << QRect(9, 19, 32, 7);
    QTest::newRow("at the edges") << QRect(0, 0, 100, 60) << QRect(0, 0, 100, 60);
    // At the page's edge the margin is clipped: 0,0 5×5 becomes 0,0 6×6.
    QTest::newRow("top left corner") << QRect(0, 0, 5, 5) << QRect(0, 0, 6, 6);
}

void PageItemsTest::cropWhiteMargins()
{
    QFETCH(QRect, content);
    QFETCH(QRect, expected);
    QImage page(100, 60, QImage::Format_RGB32);
    page.fill(Qt::white);
    // 254,255,255 is just off white, and the crop has to count it as content.
    QPainter(&page).fillRect(content, QColor(254, 255, 255));
    const QImage cropped = PageCard::cropWhiteMargins(page);
    QCOMPARE(cropped.size(), expected.size());
    // The crop is that part of the page in RGB32, pixel for pixel.
    QCOMPARE(cropped, page.convertToFormat(QImage::Format_RGB32).copy(expected));
}

void PageItemsTest::setUp(IShareFileUI& item, QWidget* widget, const QString& url, bool isPage, const QString& source)
{
    // A fresh cache folder per item keeps one item's prepared files apart from another's.
    static int count = 0;
    const QString cache = m_dir.filePath(u"cache%1"_s.arg(++count));
    QDir().mkpath(cache);
    item.setFolderCache(cache);
    item.setFailedThumbnailPath(u"/nonexistent/failed.bmp"_s);
    item.setIsPage(isPage);
    item.setSavePath(cache + u"/page.htm"_s);
    item.setDocumentName(u"Trip"_s);
    item.setSourceURL(source);
    item.setURL(url);
    // m_log stands in for the upload list and receives the item's notices.
    item.setParentWindow(&m_log);
    widget->setParent(&m_host);
    widget->resize(m_host.size());
    widget->show();
}

void PageItemsTest::pageIsSavedWithItsResourcesAndCarded_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isPage");
    QTest::addColumn<bool>("fromAddress");
    QTest::newRow("grabbed web address") << u"trip/index.html"_s << true << true;
    QTest::newRow("htm file with its folder") << u"saved/trip.htm"_s << false << false;
    QTest::newRow("HTM in capitals") << u"saved/TRIP2.HTM"_s << false << false;
}

void PageItemsTest::pageIsSavedWithItsResourcesAndCarded()
{
    QFETCH(QString, url);
    QFETCH(bool, isPage);
    QFETCH(bool, fromAddress);

    // Made by class name through the registry, as the upload list makes it.
    const auto created = ControlFactory::create<IShareFileUI>(u"itemsheet.ShareFileUI"_s);
    QVERIFY2(created.control, qPrintable(created.error));
    // Deletes the widget when the row ends.
    std::unique_ptr<QWidget> owner(created.widget);
    IShareFileUI& item = *created.control;
    const QString location = fromAddress ? address(url) : m_dir.filePath(url);
    // Only a grabbed address carries a source URL; a local file has none.
    setUp(item, created.widget, location, isPage, fromAddress ? location : QString());
    m_log.notices.clear();
    item.OpenURL();
    // While it loads, the progress shows and the editor waits.
    auto* progressText = control<QLabel>(created.widget, Id::Item::ProgressText);
    auto* editContent = control<LinkLabel>(created.widget, Id::Item::EditContentLink);
    QVERIFY(progressText && editContent);
    QVERIFY(editContent->isVisible());
    // One ready notice marks the page prepared.
    QTRY_COMPARE_WITH_TIMEOUT(m_log.readyCount(), 1, pageTimeoutMs);
    QVERIFY(!progressText->isVisible());
    QVERIFY(editContent->isEnabled());

    QString savePath, base;
    savePath = item.SavePath();
    base = item.ThumbnailBasePath();
    // The saved page and its .qz_card, .qz_thumb and .qz_icon files all share this base.
    QCOMPARE(base + u".htm"_s, savePath);
    const QByteArray saved = readFile(savePath);
    QVERIFY2(saved.contains("Our trip"), saved.constData());
    // The resources are copied beside the page, byte for byte, and the page refers to them.
    const QString files = base + u"_files"_s;
    const QList<QByteArray> resources = contentsUnder(files);
    QVERIFY(resources.contains(pagePicture));
    // The page now refers to the copied folder by name, and the server's path is gone.
    QVERIFY(saved.contains(QFileInfo(files).fileName().toUtf8() + '/'));
    QVERIFY(!saved.contains("/trip/picture.png"));

    // The card shows the page: its red box, cropped, at most 400 wide; thumbnail and icon after it.
    const QImage card(base + u".qz_card"_s, "JPEG");
    QVERIFY(!card.isNull());
    QVERIFY(qMax(card.width(), card.height()) <= 400);
    QVERIFY(card.width() > 100);
    QVERIFY(hasRedPixel(card));
    const QImage thumb(base + u".qz_thumb"_s, "JPEG");
    const QImage icon(base + u".qz_icon"_s, "JPEG");
    // Longest edges: 100 for the thumbnail, 48 for the icon.
    QCOMPARE(qMax(thumb.width(), thumb.height()), 100);
    QCOMPARE(qMax(icon.width(), icon.height()), 48);
    // The control comes from its library: its Thumbnail box is found as a plain widget.
    auto* box = control<QWidget>(created.widget, Id::Item::ThumbnailList);
    QVERIFY(box && box->isVisible());

    QString details;
    details = item.DocumentDetails();
    // The record names the document by its name plus ".htm", whatever the file was called.
    QVERIFY(details.contains(u"n=\"Trip.htm\""_s));
    saveScreenshot(
        *created.widget, u"itemsheet-page-%1"_s.arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
}

void PageItemsTest::pageThatNeverEndsIsGivenUp_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // With a limit of 1500 ms the reason says 1, so the limit is given in whole seconds.
    QTest::newRow("server holds the connection") << u"hang.html"_s << u"within 1 seconds"_s;
    // Nothing listens on port 1, so the load fails instead of running out of time.
    QTest::newRow("nothing listens") << u"http://127.0.0.1:1/none.html"_s << u"could not be loaded"_s;
}

void PageItemsTest::pageThatNeverEndsIsGivenUp()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // Made directly, so setPageTimeLimit and pageError can be used.
    auto* widget = new ShareFileUI;
    std::unique_ptr<QWidget> owner(widget);
    widget->setPageTimeLimit(1500ms);
    const QString url = path.startsWith(u"http"_s) ? path : address(path);
    setUp(*widget, widget, url, true, url);
    m_log.notices.clear();
    widget->OpenURL();
    // The item reports ready, saying why the page could not be prepared, and stays usable.
    QTRY_COMPARE_WITH_TIMEOUT(m_log.readyCount(), 1, pageTimeoutMs);
    QVERIFY2(widget->pageError().contains(reason), qPrintable(widget->pageError()));
    QVERIFY(widget->pageError().startsWith(u"The page could not be prepared"_s));
    auto* progressText = control<QLabel>(widget, Id::Item::ProgressText);
    QVERIFY(progressText->isVisible());
    QCOMPARE(progressText->text(), widget->pageError());
    QString savePath;
    savePath = widget->SavePath();
    // A given-up page leaves no saved file behind.
    QVERIFY(!QFileInfo::exists(savePath));
    // With no saved page there is nothing to edit.
    QCOMPARE(widget->ShowEditor(), false);
    widget->setDocumentName(u"Still here"_s);
    QString name;
    name = widget->DocumentName();
    QCOMPARE(name, u"Still here"_s);
    // Nothing of the given-up page arrives later.
    QTest::qWait(200);
    QCOMPARE(m_log.readyCount(), 1);
    saveScreenshot(*widget, u"itemsheet-page-not-prepared"_s);
}

void PageItemsTest::editContentSavesTheChange_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("save") << true;
    QTest::newRow("cancel") << false;
}

void PageItemsTest::editContentSavesTheChange()
{
    QFETCH(bool, save);
    auto* widget = new ShareFileUI;
    std::unique_ptr<QWidget> owner(widget);
    setUp(*widget, widget, m_dir.filePath(u"saved/trip.htm"_s), false, QString());
    m_log.notices.clear();
    widget->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(m_log.readyCount(), 1, pageTimeoutMs);
    QString savePath, base;
    savePath = widget->SavePath();
    base = widget->ThumbnailBasePath();
    const QByteArray before = readFile(savePath);
    // Before the edit the thumbnail box shows the item's .qz_thumb.
    QCOMPARE(control<ThumbnailBox>(widget, Id::Item::ThumbnailList)->picturePath(), base + u".qz_thumb"_s);

    QTest::mouseClick(control<LinkLabel>(widget, Id::Item::EditContentLink), Qt::LeftButton);
    EditHtmlDialog* dialog = widget->pageEditor();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), u"Edit HTML"_s);
    // Waiting for OnEndLoad makes sure the page is in the editor before the caret is placed.
    QSignalSpy loaded(dialog->editorWidget(), SIGNAL(OnEndLoad(int)));
    QVERIFY(loaded.wait(pageTimeoutMs));
    IQZHTMLEditor* editor = dialog->editor();
    // The caret goes to the end of the page's text, and the user types there.
    auto* view = qobject_cast<QWebEngineView*>(editor->WebBrowser());
    QVERIFY(view && view->focusProxy());
    bool placed = false;
    view->page()->runJavaScript(u"getSelection().selectAllChildren(document.body); getSelection().collapseToEnd(); 1"_s,
        [&](const QVariant&) { placed = true; });
    QTRY_VERIFY_WITH_TIMEOUT(placed, pageTimeoutMs);
    view->setFocus();
    // Keys go to the view's focus proxy, which takes the input for a web view.
    QTest::keyClicks(view->focusProxy(), u" A sentence the user typed."_s);
    // The editor notices the change on its own time, so the check polls.
    QTRY_VERIFY_WITH_TIMEOUT(editor->IsDirty(), pageTimeoutMs);
    saveScreenshot(*dialog, u"itemsheet-edit-html"_s);

    control<QPushButton>(dialog, save ? Id::OkButton : Id::CancelButton)->click();
    // Either button closes the editor.
    QTRY_VERIFY_WITH_TIMEOUT(!widget->pageEditor(), pageTimeoutMs);
    if (!save) {
        // Cancel leaves the saved page unchanged, byte for byte.
        QCOMPARE(readFile(savePath), before);
        return;
    }
    // Saved in place with its resources, and the card made again from the page as saved.
    QTRY_COMPARE_WITH_TIMEOUT(m_log.readyCount(), 2, pageTimeoutMs);
    const QByteArray after = readFile(savePath);
    QVERIFY2(after.contains("A sentence the user typed."), after.constData());
    QVERIFY(contentsUnder(base + u"_files"_s).contains(pagePicture));
    QVERIFY(widget->pageError().isEmpty());
    QVERIFY(!QImage(base + u".qz_card"_s, "JPEG").isNull());
}

void PageItemsTest::editorOnlyForSavedPages()
{
    // A PDF is not a page, so the editor is offered neither before opening nor after.
    ShareFileUI item;
    item.setURL(m_dir.filePath(u"a.pdf"_s));
    item.setSavePath(m_dir.filePath(u"a.pdf"_s));
    QCOMPARE(item.ShowEditor(), false);
    item.OpenURL();
    QCOMPARE(item.ShowEditor(), false);
    QVERIFY(!item.pageEditor());
}

CONTROL_HOST_TEST_MAIN(PageItemsTest)

#include "tst_pageitems.moc"
