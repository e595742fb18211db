// The upload list control without an agent: items and their pages, the preparation pass and its
// events, the settings dialogs, tagging every item, the tab menu and an upload that cannot start.
// Items are real item details controls made through the classes file.
#include "controlhosttest.h"
#include "controls/controlnotice.h"
#include "controls/isharefileui.h"
#include "controls/preparationprogress.h"
#include "core/settingsstore.h"
#include "findcontrol.h"
#include "imagesettingsdialog.h"
#include "postpanelids.h"
#include "postpanelstrings.h"
#include "postpaneltesthost.h"
#include "screenshot.h"
#include "shareui.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>

using namespace Qt::StringLiterals;
using namespace PostPanelTestHost;
using S = PostPanelStrings;
using Event = EventLog::Event;

namespace {

// Preparation runs asynchronously; each pass is awaited up to 30 seconds.
constexpr int preparedTimeoutMs = 30000;

// With no value, an empty text is written in place of a number; the scale table's "missing" row
// relies on that reading as no stored choice.
void setSetting(const QString& name, std::optional<quint32> value)
{
    if (value)
        QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), name, *value));
    else
        QVERIFY(SettingsStore::writeSettingText(SettingsStore::rootKey(), name, QString()));
}

}

// All files live in one temporary directory for the whole run: a JPEG and a BMP picture of the
// same image, and a text file.
class ShareUITest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;
    QString m_otherPicture;
    QString m_text;

    // A control with an item per path, named after its file unless `names` says otherwise.
    void addItems(ShareUI& panel, const QStringList& paths, const QStringList& names = {})
    {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            // Paths beyond the end of `names` take the file's base name, so a test wanting an
            // empty name must pass it explicitly.
            const QString name = i < names.size() ? names[i] : QFileInfo(paths[i]).baseName();
            QVERIFY(panel.AddItem(paths[i], name, paths[i], QString(), QString(), ShareItemType::File, 0, 0));
        }
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void uploadThatCannotStart_data();
    void uploadThatCannotStart();
    void flagsByExtension_data();
    void flagsByExtension();
    void scaleFromTheStoredChoice_data();
    void scaleFromTheStoredChoice();
    void passEventsAndLateStartNotice();
    void imageSettingsPreparesImagesOnly();
    void imageSettingsDialog();
    void tagEveryItem();
    void tabMenuRemovesItems();
    void removingAnUnfinishedItemEndsThePass_data();
    void removingAnUnfinishedItemEndsThePass();
};

void ShareUITest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The configuration directory must point into the temporary directory before any setting is
    // written, so every SettingsStore write lands in a throwaway profile.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
    QVERIFY(registerItemControl(m_dir));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    m_picture = m_dir.filePath(u"beach.jpg"_s);
    m_otherPicture = m_dir.filePath(u"dunes.bmp"_s);
    // QImage::save picks the format from the suffix, giving one JPEG and one BMP.
    QVERIFY(image.save(m_picture));
    QVERIFY(image.save(m_otherPicture));
    m_text = m_dir.filePath(u"notes.txt"_s);
    QFile text(m_text);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // The QFile closes when the function returns, which flushes the five bytes.
    text.write("notes");
}

// QtTest calls this before every test function and every data row, so each starts with no stored
// resize choice and both questions turned off.
void ShareUITest::init()
{
    // No question at the start of a pass unless a test asks for one.
    setSetting(u"ShowResizeImages"_s, 0);
    setSetting(u"ShowConvertSettings"_s, 0);
    setSetting(u"ResizeImages"_s, std::nullopt);
}

void ShareUITest::uploadThatCannotStart_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("asksForName");
    // With no items the call reports success and asks nothing; a nameless item fails with the
    // NeedsName message; a named item fails silently because there is no folder.
    QTest::newRow("no items: nothing to do") << QStringList {} << true << false;
    QTest::newRow("item without a name") << QStringList { QString() } << false << true;
    QTest::newRow("named, but no folder to upload to") << QStringList { u"Notes"_s } << false << false;
}

void ShareUITest::uploadThatCannotStart()
{
    QFETCH(QStringList, names);
    QFETCH(bool, result);
    QFETCH(bool, asksForName);
    ShareUI panel;
    addItems(panel, QStringList(names.size(), m_text), names);
    QString shownText;
    std::optional<bool> answer;
    const bool shown = whenModalShows(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            shownText = box ? box->text() : QString();
            // A message box without a title is accepted, one with a title is rejected, and any
            // other modal is just closed, so the call can return.
            if (box)
                box->windowTitle().isEmpty() ? box->accept() : box->reject();
            else
                modal->close();
        },
        [&] { answer = panel.UploadCurrentFile(); });
    // `answer` stays empty if the upload call never returned, and that fails this comparison.
    QCOMPARE(answer, std::optional(result));
    QCOMPARE(shown, asksForName);
    if (asksForName)
        QCOMPARE(shownText, S::text(S::NeedsName));
}

void ShareUITest::flagsByExtension_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("images");
    QTest::addColumn<bool>("word");
    // The extension test ignores case and looks only at the last suffix, so ".tar.gz" counts as
    // ".gz". ".docx" and ".ODT" count as Word documents and ".rtf" does not.
    QTest::newRow(".JPEG") << u"/p/a.JPEG"_s << true << false;
    QTest::newRow(".Doc") << u"/p/a.Doc"_s << false << true;
    QTest::newRow(".tar.gz") << u"/p/a.tar.gz"_s << false << false;
    QTest::newRow("no full stop") << u"/p/README"_s << false << false;
    QTest::newRow(".docx") << u"/p/a.docx"_s << false << true;
    QTest::newRow(".ODT") << u"/p/a.ODT"_s << false << true;
    QTest::newRow(".rtf") << u"/p/a.rtf"_s << false << false;
}

void ShareUITest::flagsByExtension()
{
    QFETCH(QString, url);
    QFETCH(bool, images);
    QFETCH(bool, word);
    ShareUI panel;
    QVERIFY(panel.AddItem(url, u"a"_s, url, QString(), QString(), ShareItemType::File, 0, 0));
    QCOMPARE(panel.HasImages(), images);
    QCOMPARE(panel.hasWordDocuments(), word);
}

void ShareUITest::scaleFromTheStoredChoice_data()
{
    QTest::addColumn<std::optional<quint32>>("stored");
    QTest::addColumn<int>("scale");
    // Stored 2 scales to 400 and a missing value to 800; 0 and any unknown number, such as 7, give
    // -1 for no scaling.
    QTest::newRow("postcard") << std::optional<quint32>(2) << 400;
    QTest::newRow("keep") << std::optional<quint32>(0) << -1;
    QTest::newRow("missing: optimise") << std::optional<quint32>() << 800;
    QTest::newRow("unknown value: no scaling") << std::optional<quint32>(7) << -1;
}

void ShareUITest::scaleFromTheStoredChoice()
{
    QFETCH(std::optional<quint32>, stored);
    QFETCH(int, scale);
    setSetting(u"ResizeImages"_s, stored);
    ShareUI panel;
    EventLog log;
    log.watch(panel);
    addItems(panel, { m_picture, m_text });
    panel.Start();
    // The scale is set on the picture item by Start itself, before any preparation finishes. The
    // wait that follows lets the pass end before the panel goes away.
    QCOMPARE(panel.item(0)->ScaleToSize(), scale);
    QTRY_VERIFY_WITH_TIMEOUT(log.allPrepared(), preparedTimeoutMs);
}

void ShareUITest::passEventsAndLateStartNotice()
{
    ShareUI panel;
    EventLog log;
    log.watch(panel);
    addItems(panel, { m_picture, m_otherPicture, m_text });
    panel.Start();
    QTRY_VERIFY_WITH_TIMEOUT(log.allPrepared(), preparedTimeoutMs);

    // Every item starts before any finishes: each start is reported, then the completions count up.
    const QList<Event> startPair { { u"OnStartLoad"_s, 0, {} }, { u"OnSaveProgress"_s, 0, u"Preparing File(s)..."_s } };
    // Percentages are whole numbers: 1 of 3 gives 33 and 2 of 3 gives 66. The last completion is
    // AllPrepared with no text, not "3 of 3".
    const QList<Event> completions { { u"OnSaveProgress"_s, 33, u"Preparing file 1 of 3"_s },
        { u"OnSaveProgress"_s, 66, u"Preparing file 2 of 3"_s },
        { u"OnSaveProgress"_s, PreparationProgress::AllPrepared, {} } };
    QCOMPARE(log.events.mid(log.events.size() - 3), completions);
    const QList<Event> starts = log.events.first(log.events.size() - 3);
    // Only the pairing is checked here: the starts must divide into identical pairs.
    QVERIFY(!starts.isEmpty() && starts.size() % 2 == 0);
    for (qsizetype i = 0; i < starts.size(); i += 2)
        QCOMPARE(starts.mid(i, 2), startPair);

    // A start notice once an item of the pass has finished says nothing.
    log.events.clear();
    ControlNotice::postPreparation(&panel, ControlNotice::Preparation::Started);
    // The notice is posted, so it is only handled once events are processed; without this call the
    // empty log would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(log.events, QList<Event> {});
}

void ShareUITest::imageSettingsPreparesImagesOnly()
{
    ShareUI panel;
    EventLog log;
    log.watch(panel);
    addItems(panel, { m_picture, m_text, m_otherPicture });
    panel.Start();
    QTRY_VERIFY_WITH_TIMEOUT(log.allPrepared(), preparedTimeoutMs);
    // Clearing the log leaves only what the settings dialog triggers.
    log.events.clear();

    // The same choice again: nothing is prepared.
    QVERIFY(whenModalShows(
        [](QWidget* dialog) { clickChild(dialog, PostPanelIds::OkButton); }, [&] { panel.ShowImageSettings(); }));
    QCoreApplication::processEvents();
    QCOMPARE(log.events, QList<Event> {});

    // Postcard size: the two pictures are prepared again, and only they.
    QVERIFY(whenModalShows(
        [](QWidget* dialog) {
            // Opened from the panel, the dialog hides "Don't show"; askImageSettings with false
            // shows it.
            QVERIFY(!control<QCheckBox>(dialog, PostPanelIds::ImageSettings::DontShowBox)->isVisible());
            clickChild(dialog, PostPanelIds::ImageSettings::PostcardRadio);
            clickChild(dialog, PostPanelIds::OkButton);
        },
        [&] { panel.ShowImageSettings(); }));
    // Only the two pictures, items 0 and 2, join the new pass; the text item at 1 does not.
    QCOMPARE(panel.passSize(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(log.allPrepared(), preparedTimeoutMs);
    // One of two finished gives 50 percent.
    QVERIFY(log.events.contains(Event { u"OnSaveProgress"_s, 50, u"Preparing file 1 of 2"_s }));
    for (int index : { 0, 2 }) {
        QCOMPARE(panel.item(index)->ScaleToSize(), 400);
    }
}

void ShareUITest::imageSettingsDialog()
{
    // A new profile: "Optimize" is checked and the box is shown; postcard with "Don't show" is stored.
    int choice = int(SettingsStore::readSettingNumber(SettingsStore::rootKey(), u"ResizeImages"_s, 1));
    bool changed = false;
    QVERIFY(whenModalShows(
        [](QWidget* dialog) {
            QVERIFY(control<QRadioButton>(dialog, PostPanelIds::ImageSettings::OptimizeRadio)->isChecked());
            auto* dontShow = control<QCheckBox>(dialog, PostPanelIds::ImageSettings::DontShowBox);
            QVERIFY(dontShow->isVisible());
            saveScreenshot(*dialog, u"postpanel-imagesettings"_s);
            dontShow->setChecked(true);
            clickChild(dialog, PostPanelIds::ImageSettings::PostcardRadio);
            clickChild(dialog, PostPanelIds::OkButton);
        },
        [&] { changed = ImageSettingsDialog::askImageSettings(choice, false); }));
    QVERIFY(changed);
    QCOMPARE(choice, 2);
    // Default 9 cannot match, so reading 2 proves the choice was written; ShowResizeImages 0 is
    // what "Don't show" stores.
    QCOMPARE(SettingsStore::readSettingNumber(SettingsStore::rootKey(), u"ResizeImages"_s, 9), 2u);
    QCOMPARE(SettingsStore::readSettingNumber(SettingsStore::rootKey(), u"ShowResizeImages"_s, 9), 0u);

    // Closed with the close box: nothing changes.
    QVERIFY(whenModalShows([](QWidget* dialog) { dialog->close(); },
        [&] { changed = ImageSettingsDialog::askImageSettings(choice, false); }));
    QVERIFY(!changed);
    QCOMPARE(SettingsStore::readSettingNumber(SettingsStore::rootKey(), u"ResizeImages"_s, 9), 2u);

    // With "Don't show" stored, a pass with pictures asks nothing and uses postcard size.
    ShareUI panel;
    EventLog log;
    log.watch(panel);
    addItems(panel, { m_picture });
    panel.Start();
    // The choice comes from the store with no dialog, since the question is turned off.
    QCOMPARE(panel.resizeImages(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(log.allPrepared(), preparedTimeoutMs);
}

void ShareUITest::tagEveryItem()
{
    ShareUI panel;
    addItems(panel, { m_text, m_picture, m_text });
    // Each item keeps its own tags; the picked ones are added where they are new.
    panel.item(0)->setTags(u"sea"_s);
    panel.item(1)->setTags(u"EXTRA"_s);
    QVERIFY(whenModalShows(
        [](QWidget* dialog) {
            control<QLineEdit>(dialog, PostPanelIds::PopularTags::NewTagsBox)->setText(u"extra"_s);
            clickChild(dialog, PostPanelIds::OkButton);
        },
        [&] { panel.ShowTagEverything(); }));
    // "extra" is added to "sea" and to the empty item, each tag followed by ", ". "EXTRA" already
    // matches it without regard to case, so item 1 is unchanged.
    const QStringList expected { u"sea, extra, "_s, u"EXTRA"_s, u"extra, "_s };
    for (int index : { 0, 1, 2 })
        QCOMPARE(panel.item(index)->Tags(), expected[index]);
}

void ShareUITest::tabMenuRemovesItems()
{
    ShareUI panel;
    panel.setSingleFile(false);
    panel.resize(640, 560);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    addItems(panel, { m_text });
    QTabBar* tabs = panel.tabBar();
    QCOMPARE(tabs->count(), 1);

    // One tab: no menu.
    QContextMenuEvent single(QContextMenuEvent::Mouse, tabs->tabRect(0).center());
    QCoreApplication::sendEvent(tabs, &single);
    QVERIFY(!QApplication::activePopupWidget());

    addItems(panel, { m_picture, m_otherPicture });
    panel.Start();
    saveScreenshot(panel, u"postpanel-tabs"_s);
    QPointer<QWidget> removedPage = panel.itemPage(2);
    bool menuShown = false;
    // The menu runs its own loop inside sendEvent, so the timer must be armed first; it checks the
    // menu's id and single action, then presses Return on it.
    QTimer::singleShot(100, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuShown = ControlId::of(menu) == PostPanelIds::TabMenu::Menu;
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), S::text(S::RemoveFromUpload));
        menu->setActiveAction(menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent onLast(QContextMenuEvent::Mouse, tabs->tabRect(2).center());
    QCoreApplication::sendEvent(tabs, &onLast);
    // sendEvent returns only after the menu closed, so the flag is already final.
    QVERIFY(menuShown);
    QCOMPARE(panel.itemCount(), 2);
    QCOMPARE(tabs->count(), 2);
    // Removing the last of three tabs leaves the new last tab, index 1, current and its page alone
    // visible.
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(panel.itemPage(1)->isVisible());
    QVERIFY(!panel.itemPage(0)->isVisible());
    // The removed page is deleted later, so the QPointer is polled until it clears.
    QTRY_VERIFY(!removedPage);
}

void ShareUITest::removingAnUnfinishedItemEndsThePass_data()
{
    QTest::addColumn<QString>("removedFile");
    // A Word document to convert has not even started when it goes; a text file's notice of being
    // ready is on its way and must not count for it.
    QTest::newRow("removed before it started") << u"letter.doc"_s;
    QTest::newRow("removed with its notice on the way") << u"notes.txt"_s;
}

// The pass no longer waits for a removed item: "all prepared" comes once, and the host can upload.
void ShareUITest::removingAnUnfinishedItemEndsThePass()
{
    QFETCH(QString, removedFile);
    // With conversion on, the .doc item takes the conversion path. The guard clears the setting
    // even when a check returns early.
    setSetting(u"ConvertDocument"_s, 1);
    const auto restore = qScopeGuard([] { setSetting(u"ConvertDocument"_s, std::nullopt); });
    const QString removed = m_dir.filePath(removedFile);
    QFile file(removed);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only the file name decides the path; the content is never a real document.
    file.write("not really a document");
    file.close();

    ShareUI panel;
    panel.setSingleFile(false);
    EventLog log;
    log.watch(panel);
    addItems(panel, { m_text, removed, m_text });
    panel.Start();
    QCOMPARE(panel.passSize(), 3);
    // Removing the middle item shrinks the pass from 3 to 2 while it runs.
    panel.removeTab(1);
    QCOMPARE(panel.passSize(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(log.allPrepared(), preparedTimeoutMs);
    // Everything queued is delivered: still one "all prepared", after "file 1 of 2".
    QCoreApplication::processEvents();
    QCOMPARE(log.events.count(Event { u"OnSaveProgress"_s, PreparationProgress::AllPrepared, {} }), 1);
    // One of two gives 50, so the removed item is not counted in the total.
    QVERIFY(log.events.contains(Event { u"OnSaveProgress"_s, 50, S::text(S::PreparingFileOf).arg(1).arg(2) }));
}

CONTROL_HOST_TEST_MAIN(ShareUITest)
#include "tst_shareui.moc"
