// The item details control as the upload list uses it: the layout of each kind, the members and
// their rules, the tag links, and the control made through the classes file.
#include "controlhosttest.h"
#include "controls/controlprogids.h"
#include "core/dialogunits.h"
#include "core/documentrecord.h"
#include "core/tagsuggestion.h"
#include "findcontrol.h"
#include "itemsheetids.h"
#include "noticelog.h"
#include "populartagspicker.h"
#include "screenshot.h"
#include "sharefileui.h"
#include "ui/componentregistry.h"
#include "ui/controlfactory.h"
#include "ui/linklabel.h"
#include "ui/widgetlayoutwindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>
#include <functional>

using namespace ItemSheetIds::Item;

namespace {

// A child's expected edges in dialog units: left, top, right and bottom (both exclusive).
struct Edges {
    // Control id of the child, looked up with control<QWidget>(item, id) in layoutOfEachKind.
    int id;
    // Right and bottom are left plus width and top plus height, as computed from the child's
    // geometry; they are not QRect::right() and QRect::bottom(), which are one pixel less.
    int left, top, right, bottom;
};
using EdgeList = QList<Edges>;

// The control's client area in the layout tests, in dialog units.
constexpr QSize clientUnits(400, 200);
// Every offset and template size is converted to pixels on its own, truncating, and a chain of ten
// rules adds up as many truncations; a wrong row moves a child by several units.
constexpr int tolerance = 5;

// Parses the control's DocumentDetails text back into a DocumentRecord, so that tests compare
// single fields rather than the whole text.
DocumentRecord detailsOf(ShareFileUI& item)
{
    DocumentRecord record;
    record.fromText(item.DocumentDetails());
    return record;
}

// Runs `answer` on the next modal window once it shows, while `action` opens it.
void whenModalShows(const std::function<void(QWidget*)>& answer, const std::function<void()>& action)
{
    // The action opens a modal window and does not return until it closes, so the answer has to
    // come from a timer that keeps firing inside the modal's own event loop, polling every 20 ms.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the answer runs, so each call answers one modal window only once,
            // even if the answer itself spins the event loop.
            timer.stop();
            answer(modal);
        }
    });
    // Started before the action, because the action blocks until the modal window has been
    // answered.
    timer.start();
    action();
}

void clickLink(ShareFileUI& item, int id)
{
    auto* link = control<LinkLabel>(item, id);
    QVERIFY(link);
    QTest::mouseClick(link, Qt::LeftButton);
}

}

// Needed so QTest::addColumn<EdgeList> and QFETCH can carry a list of edges in a data row.
Q_DECLARE_METATYPE(EdgeList)

class ShareFileUITest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs each private slot as a test in the order declared, and a slot named X_data
    // supplies the rows for X.
    void layoutOfEachKind_data();
    void layoutOfEachKind();
    void setDimension_data();
    void setDimension();
    void documentDetails();
    void linkItem();
    void flagsAndImageTest();
    void itemsReadyAtOnce_data();
    void itemsReadyAtOnce();
    void popularTagsLinkFollowsTheText();
    void childrenMadeWhenFirstShown();
    void suggestLink();
    void popularTagsPicker();
    void madeThroughTheClassesFile();
};

// Each row gives a URL, whether the item is a link, whether OpenURL is called to decide its kind,
// and the children to check with their edges in dialog units.
void ShareFileUITest::layoutOfEachKind_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isLink");
    QTest::addColumn<bool>("open");
    QTest::addColumn<EdgeList>("expected");

    // Before any kind is decided, and for pictures: the Thumbnail box on the right, the name and the
    // description beside it down to its bottom.
    const EdgeList besideThumbnail {
        { ThumbnailList, 306, 12, 395, 96 },
        { ThumbnailCaption, 306, 3, 366, 11 },
        { NameBox, 3, 12, 301, 24 },
        { DescriptionBox, 3, 37, 301, 96 },
        { TagsCaption, 3, 99, 261, 107 },
        { TagsBox, 3, 108, 216, 120 },
        { SuggestLink, 219, 110, 247, 118 },
        { SeparatorText, 249, 110, 253, 118 },
        { PopularTagsLink, 255, 110, 301, 118 },
    };
    // Before OpenURL decides a kind, the picture layout also shows the edit-content link and the
    // progress bar and text, so those three are checked only in this row.
    EdgeList undecided = besideThumbnail;
    undecided << Edges { EditContentLink, 324, 98, 372, 106 } << Edges { ProgressBar, 3, 175, 103, 184 }
              << Edges { ProgressText, 105, 175, 145, 183 };
    QTest::newRow("no kind yet") << "/photos/a.jpg" << false << false << undecided;
    QTest::newRow("picture") << "/photos/a.jpg" << false << true << besideThumbnail;
    // Without a thumbnail, the name and description boxes reach right to 390 units, and the
    // description caption replaces the thumbnail caption.
    QTest::newRow("other file") << "/files/a.pdf" << false << true
                                << EdgeList {
                                       { NameBox, 3, 12, 390, 24 },
                                       { DescriptionCaption, 3, 28, 123, 36 },
                                       { DescriptionBox, 3, 37, 390, 95 },
                                       { TagsCaption, 3, 98, 261, 106 },
                                       { TagsBox, 3, 107, 305, 119 },
                                       { SuggestLink, 308, 109, 336, 117 },
                                       { PopularTagsLink, 344, 109, 390, 117 },
                                   };
    // A link adds the source caption and box under the name, which pushes the description and tags
    // up and shortens the description box to 20 units high.
    QTest::newRow("link") << "http://example.org/" << true << true
                          << EdgeList {
                                 { NameBox, 3, 12, 390, 24 },
                                 { SourceCaption, 3, 28, 123, 36 },
                                 { SourceBox, 3, 37, 390, 49 },
                                 { DescriptionCaption, 3, 53, 123, 61 },
                                 { DescriptionBox, 3, 62, 390, 82 },
                                 { TagsCaption, 3, 85, 261, 93 },
                                 { TagsBox, 3, 94, 305, 106 },
                                 { PopularTagsLink, 344, 96, 390, 104 },
                             };
}

// Converts each expected edge from dialog units to pixels with the host window's DialogUnits and
// compares it with the child's pixel edge. A difference of at most the tolerance, counted in
// pixels, passes.
void ShareFileUITest::layoutOfEachKind()
{
    QFETCH(QString, url);
    QFETCH(bool, isLink);
    QFETCH(bool, open);
    QFETCH(EdgeList, expected);

    QTemporaryDir cache;
    ShareFileUI item;
    WidgetLayoutWindow window(&item);
    const DialogUnits units(window);
    item.setFolderCache(cache.path());
    item.setURL(url);
    item.setIsLink(isLink);
    // Not prepared: this looks at the window only.
    item.setScaleToSize(-1);
    if (open)
        item.OpenURL();
    item.show();
    // The 400 by 200 unit client area is converted to pixels before resizing, so the children lay
    // out at the size the expected edges assume.
    item.resize(units.horizontalToPixels(clientUnits.width()), units.verticalToPixels(clientUnits.height()));

    for (const Edges& edges : expected) {
        const QWidget* child = control<QWidget>(item, edges.id);
        QVERIFY(child);
        const QRect r = child->geometry();
        // Edges ordered as in Edges: left, top, exclusive right, exclusive bottom, so index 2 of
        // the failure message means the right edge.
        const QList<int> actual { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
        const QList<int> wanted { units.horizontalToPixels(edges.left), units.verticalToPixels(edges.top),
            units.horizontalToPixels(edges.right), units.verticalToPixels(edges.bottom) };
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(qAbs(actual[i] - wanted[i]) <= tolerance,
                qPrintable(QStringLiteral("control %1 edge %2: %3, expected %4")
                               .arg(edges.id)
                               .arg(i)
                               .arg(actual[i])
                               .arg(wanted[i])));
        }
    }
    // Only opened items are cancelled and photographed. The screenshot name is built from the data
    // tag with spaces turned into hyphens, so the row "other file" is saved as
    // itemsheet-other-file.
    if (open) {
        item.CancelPrepare();
        saveScreenshot(
            item, QStringLiteral("itemsheet-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
    }
}

// Zero in both gives the 800 by 600 defaults, while any other value below 200, including a
// negative one, is raised to 200; so -5 and 199 both end as 200, and 1024 by 768 is kept.
void ShareFileUITest::setDimension_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("zero gives the defaults") << 0 << 0 << QSize(800, 600);
    QTest::newRow("at least 200") << 150 << 900 << QSize(200, 900);
    QTest::newRow("negative") << -5 << 199 << QSize(200, 200);
    QTest::newRow("kept") << 1024 << 768 << QSize(1024, 768);
}

// The dimension is read back only through the details text, so this also checks that SetDimension
// reaches DocumentDetails.
void ShareFileUITest::setDimension()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, expected);
    ShareFileUI item;
    item.SetDimension(width, height);
    const DocumentRecord record = detailsOf(item);
    QCOMPARE(QSize(record.width, record.height), expected);
}

// The name in the details is the document name plus the extension of the save path, for example
// "Holiday" and IMG_0042.jpg give Holiday.jpg.
void ShareFileUITest::documentDetails()
{
    ShareFileUI item;
    item.setSavePath(QStringLiteral("/home/ann/my.photos/IMG_0042.jpg"));
    item.setDescription(QStringLiteral("At the beach\nwith friends"));
    item.setTags(QStringLiteral("sea, sun"));
    // The query characters & < > must come back unchanged after the round trip through the details
    // text.
    item.setSourceURL(QStringLiteral("http://example.org/a?b=1&c=<2>"));
    QCOMPARE(detailsOf(item).name, QString()); // no name, no "n"

    item.setDocumentName(QStringLiteral("Holiday"));
    const DocumentRecord record = detailsOf(item);
    QCOMPARE(record.name, QStringLiteral("Holiday.jpg"));
    QCOMPARE(record.description, QStringLiteral("At the beach\nwith friends"));
    QCOMPARE(record.tags, QStringLiteral("sea, sun"));
    QCOMPARE(record.sourceAddress, QStringLiteral("http://example.org/a?b=1&c=<2>"));
    // With nothing set, notifyMembers reads 1 and introduction reads 0.
    QCOMPARE(record.notifyMembers, 1);
    QCOMPARE(record.introduction, 0);

    // A dot in a folder name is no extension.
    item.setSavePath(QStringLiteral("/home/ann/my.photos/README"));
    // README has no extension, so the name stays bare although the folder my.photos holds a dot.
    QCOMPARE(detailsOf(item).name, QStringLiteral("Holiday"));
}

void ShareFileUITest::linkItem()
{
    NoticeLog parent;
    ShareFileUI item;
    item.setIsLink(true);
    item.setSavePath(QStringLiteral("/cache/QZ1.htm"));
    item.setSourceURL(QStringLiteral("http://example.org/page"));
    item.setParentWindow(&parent);
    // For a link, SavePath returns the source URL rather than the stored cache path.
    QCOMPARE(item.SavePath(), QStringLiteral("http://example.org/page"));

    // OpenURL decides the Link kind at once, and the two notices started and ready may arrive
    // later through the event loop, hence QTRY.
    item.OpenURL();
    QCOMPARE(item.kind(), ItemKind::Link);
    QTRY_COMPARE(parent.notices.size(), 2);
    QCOMPARE(parent.notices, (QList<NoticeLog::Notice> { NoticeLog::started(), NoticeLog::ready() }));
    item.show();
    QVERIFY(control<QLineEdit>(item, SourceBox)->isVisible());
}

void ShareFileUITest::flagsAndImageTest()
{
    ShareFileUI item;
    // Setting the link flag must leave the page flag as it was, checked in both directions by
    // flipping the value three times.
    for (const bool value : { true, false, true }) {
        item.setIsPage(value);
        QCOMPARE(item.IsPage(), value);
        item.setIsLink(!value);
        QCOMPARE(item.IsLink(), !value);
        QCOMPARE(item.IsPage(), value);
    }
    // IsImage goes by the extension of the last path part, ignoring case: jpg, jpeg, gif and bmp
    // count, png and htm do not, and a folder named a.jpg does not make its file a picture.
    const QList<std::pair<QString, bool>> images { { QStringLiteral("/a/b.JPG"), true },
        { QStringLiteral("/a/b.jpeg"), true }, { QStringLiteral("/a/b.gif"), true },
        { QStringLiteral("/a/b.Bmp"), true }, { QStringLiteral("/a/b.png"), false },
        { QStringLiteral("/a/b.htm"), false }, { QStringLiteral("/a.jpg/b"), false } };
    for (const auto& [url, expected] : images) {
        item.setURL(url);
        QVERIFY2(item.IsImage() == expected, qPrintable(url));
    }
}

// Each of these items reports ready without being prepared, whatever the page flag and the
// conversion setting hold.
void ShareFileUITest::itemsReadyAtOnce_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isPage");
    QTest::addColumn<int>("convert");
    QTest::newRow("png picture") << "/a/scan.PNG" << false << 1;
    QTest::newRow("word without conversion") << "/a/letter.doc" << false << 0;
    QTest::newRow("docx without conversion") << "/a/letter.docx" << false << 0;
    QTest::newRow("rtf is not converted") << "/a/letter.rtf" << false << 1;
}

void ShareFileUITest::itemsReadyAtOnce()
{
    QFETCH(QString, url);
    QFETCH(bool, isPage);
    QFETCH(int, convert);
    QTemporaryDir cache;
    NoticeLog parent;
    ShareFileUI item;
    item.setFolderCache(cache.path());
    item.setURL(url);
    item.setSavePath(url);
    item.setIsPage(isPage);
    item.setConvertDocumentSettings(convert);
    item.setParentWindow(&parent);
    item.OpenURL();
    // The OtherFile kind is set within OpenURL, while ready may come later; the save path stays
    // the URL and nothing is written to the cache.
    QCOMPARE(item.kind(), ItemKind::OtherFile);
    QTRY_COMPARE(parent.readyCount(), 1);
    QCOMPARE(item.SavePath(), url);
    QVERIFY(QDir(cache.path()).isEmpty());
}

// Checks the popular tags link both when tags were set before the first show and when they were
// not: it is enabled only while the popular tags text is not empty.
void ShareFileUITest::popularTagsLinkFollowsTheText()
{
    for (const bool tagsBeforeShown : { false, true }) {
        ShareFileUI item;
        if (tagsBeforeShown)
            item.setPopularTags(QStringLiteral("music, video"));
        item.show();
        auto* link = control<LinkLabel>(item, PopularTagsLink);
        QCOMPARE(link->isEnabled(), tagsBeforeShown);
        item.setPopularTags(QStringLiteral("music, video"));
        QVERIFY(link->isEnabled());
        item.setPopularTags(QString());
        QVERIFY(!link->isEnabled());
    }
}

void ShareFileUITest::childrenMadeWhenFirstShown()
{
    QTemporaryDir cache;
    ShareFileUI item;
    item.setFolderCache(cache.path());
    item.setIsLink(true);
    item.setURL(QStringLiteral("http://example.org/page"));
    item.setDocumentName(QStringLiteral("Example"));
    item.setSourceURL(QStringLiteral("http://example.org/page"));
    item.setDescription(QStringLiteral("first line\nsecond line"));
    item.setTags(QStringLiteral("web, example"));
    item.OpenURL();
    // No children exist before the first show, yet the details already come from the stored
    // values.
    QVERIFY(item.findChildren<QWidget*>().isEmpty());
    QCOMPARE(detailsOf(item).description, QStringLiteral("first line\nsecond line"));

    // Showing the control makes the boxes, filled with the values set before, and for a link shows
    // the source box and hides the thumbnail list.
    item.show();
    QCOMPARE(control<QLineEdit>(item, NameBox)->text(), QStringLiteral("Example"));
    QCOMPARE(control<QLineEdit>(item, TagsBox)->text(), QStringLiteral("web, example"));
    QCOMPARE(control<QPlainTextEdit>(item, DescriptionBox)->toPlainText(), QStringLiteral("first line\nsecond line"));
    QVERIFY(control<QLineEdit>(item, SourceBox)->isVisible());
    QVERIFY(control<QLineEdit>(item, NameBox)->isVisible());
    QVERIFY(!control<QWidget>(item, ThumbnailList)->isVisible());

    // From now on the boxes hold what the user typed.
    control<QLineEdit>(item, NameBox)->setText(QStringLiteral("Typed"));
    control<QPlainTextEdit>(item, DescriptionBox)->setPlainText(QStringLiteral("typed too"));
    const DocumentRecord record = detailsOf(item);
    QCOMPARE(record.name, QStringLiteral("Typed"));
    QCOMPARE(record.description, QStringLiteral("typed too"));
    // Tags and source were not typed over, so the stored values still come out.
    QCOMPARE(record.tags, QStringLiteral("web, example"));
    QCOMPARE(record.sourceAddress, QStringLiteral("http://example.org/page"));
}

void ShareFileUITest::suggestLink()
{
    ShareFileUI item;
    item.show();
    // Of these words, summer and vacation are added; Photos is already among the tags in another
    // case, and My and 2006 are not added.
    item.setDocumentName(QStringLiteral("My Summer Vacation Photos 2006"));
    // Added to the tags typed before, each tag once whatever its case.
    item.setTags(QStringLiteral("old, Photos"));
    clickLink(item, SuggestLink);
    // Each tag is followed by ", ", including the last.
    QCOMPARE(item.Tags(), QStringLiteral("old, Photos, summer, vacation, "));

    // These words give no tags to suggest, so the link shows a message box instead, and the tags
    // and name stay as they were.
    item.setDocumentName(QStringLiteral("a b c"));
    QString shownText;
    whenModalShows(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shownText = box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        },
        [&] { clickLink(item, SuggestLink); });
    // Title and text are joined with a bar, so one comparison checks both.
    QCOMPARE(shownText, QStringLiteral("Vistrel|Nothing to suggest. Please try and come up with tags of your own."));
    QCOMPARE(item.Tags(), QStringLiteral("old, Photos, summer, vacation, "));
    QCOMPARE(item.DocumentName(), QStringLiteral("a b c"));
}

void ShareFileUITest::popularTagsPicker()
{
    // The result is sorted, and of the three blank entries between the commas two come back as
    // empty strings, ahead of the tags.
    QCOMPARE(TagSuggestion::tagsOf(QStringLiteral("video,music, , ,,Art")),
        (QStringList {
            QString(), QString(), QStringLiteral("Art"), QStringLiteral("music"), QStringLiteral("video") }));

    ShareFileUI item;
    item.show();
    item.setTags(QStringLiteral("  trip "));
    item.setPopularTags(QStringLiteral("video, music"));
    // Makes an answer that ticks the listed tags in the picker's list, saves a screenshot and
    // presses OK or Cancel.
    const auto tick = [](const QStringList& wanted, bool accept) {
        return [wanted, accept](QWidget* modal) {
            auto* picker = qobject_cast<PopularTagsPicker*>(modal);
            QVERIFY(picker);
            saveScreenshot(*picker, QStringLiteral("itemsheet-populartags"));
            QListWidget* list = control<QListWidget>(picker, ItemSheetIds::PopularTags::TagList);
            for (int row = 0; row < list->count(); ++row) {
                if (wanted.contains(list->item(row)->text()))
                    list->item(row)->setCheckState(Qt::Checked);
            }
            control<QPushButton>(picker, accept ? ItemSheetIds::OkButton : ItemSheetIds::CancelButton)->click();
        };
    };
    // Cancelling leaves the tags exactly as typed, with their spaces.
    whenModalShows(tick({ QStringLiteral("music") }, false), [&] { clickLink(item, PopularTagsLink); });
    QCOMPARE(item.Tags(), QStringLiteral("  trip "));

    whenModalShows(
        tick({ QStringLiteral("video"), QStringLiteral("music") }, true), [&] { clickLink(item, PopularTagsLink); });
    // Accepting trims the typed tag and appends the ticked ones in the picker's sorted order,
    // music before video, each followed by ", ".
    QCOMPARE(item.Tags(), QStringLiteral("trip, music, video, "));
}

void ShareFileUITest::madeThroughTheClassesFile()
{
    QTemporaryDir dir;
    // The variable points at a file in a temporary folder before the library is loaded and asked
    // to register.
    qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(dir.filePath(QStringLiteral("classes.conf"))));
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here and not at a later
    // call.
    void* library = dlopen(ITEMSHEET_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    QVERIFY(library);
    const auto registerComponents = reinterpret_cast<int (*)()>(dlsym(library, "registerComponents"));
    QVERIFY(registerComponents);
    QCOMPARE(registerComponents(), ComponentRegistry::RegistrationDone);
    // The checks below read the registry and not the library, so they run after the library is
    // closed.
    dlclose(library);
    const QString path = QFileInfo(QStringLiteral(ITEMSHEET_LIBRARY)).canonicalFilePath();
    // Both the plain name and the name ending in .1 must lead to the canonical path of the loaded
    // library.
    QCOMPARE(ComponentRegistry::libraryFor(QStringLiteral("itemsheet.ShareFileUI")), path);
    QCOMPARE(ComponentRegistry::libraryFor(QStringLiteral("itemsheet.ShareFileUI.1")), path);
    QCOMPARE(ComponentRegistry::pluginProgIds(path), std::optional(QStringList { ControlProgId::shareFileUi() }));

    QWidget host;
    // Creates the control by name through the registry, with the host as parent; on failure
    // created.error holds the reason shown by QVERIFY2.
    const auto created = ControlFactory::create<IShareFileUI>(QStringLiteral("itemsheet.ShareFileUI"), &host);
    QVERIFY2(created.control, qPrintable(created.error));
    created.control->setDocumentName(QStringLiteral("Report"));
    created.control->setSavePath(QStringLiteral("/a/report.pdf"));
    const QString text = created.control->DocumentDetails();
    // The details text holds the name with the extension taken from the save path, in the form
    // n="Report.pdf".
    QVERIFY(text.contains(QStringLiteral("n=\"Report.pdf\"")));
    delete created.widget;
}

CONTROL_HOST_TEST_MAIN(ShareFileUITest)
#include "tst_sharefileui.moc"
