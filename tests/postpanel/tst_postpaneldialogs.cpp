// The upload list's dialogs without an agent: the folder dialog's web name, enabling, Suggest and
// address book, a creation that fails; the Word question; and the control made through the classes
// file by its identifier.
#include "addressbook.h"
#include "addressbookdialog.h"
#include "controlhosttest.h"
#include "controls/controlprogids.h"
#include "controls/iqzhtmleditorevents.h"
#include "controls/ishareui.h"
#include "core/settingsstore.h"
#include "dbus/agentconnection.h"
#include "findcontrol.h"
#include "folderdialog.h"
#include "postpanelids.h"
#include "postpanelstrings.h"
#include "postpaneltesthost.h"
#include "shareui.h"
#include "ui/controlfactory.h"
#include "ui/linklabel.h"
#include "wordsettingsdialog.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace PostPanelTestHost;
using S = PostPanelStrings;
namespace Folder = PostPanelIds::Folder;

// No agent is needed; initTestCase points the config and data homes into m_dir, so settings and
// the address book see only what the cases write there. itemControlMissing leaves
// VISTREL_CLASSES_CONF pointing at an empty-classes file, and madeThroughTheClassesFile sets it
// again through registerItemControl.
class PostPanelDialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase();
    void folderDialogEnabling();
    void suggestWithNothingToSuggest();
    void addressBookMergesIntoTheBox();
    void addressBookIsReadOffTheWindowsThread();
    void failedCreationKeepsTheDialogOpen();
    void wordQuestion_data();
    void wordQuestion();
    void itemControlMissing();
    void madeThroughTheClassesFile();
};

void PostPanelDialogsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(u"data"_s)));
}

void PostPanelDialogsTest::folderDialogEnabling()
{
    AgentConnection agent;
    FolderDialog dialog(agent);
    auto* name = control<QLineEdit>(dialog, Folder::NameBox);
    auto* webName = control<QLineEdit>(dialog, Folder::WebNameBox);
    auto* ok = control<QPushButton>(dialog, PostPanelIds::OkButton);
    auto* addresses = control<QPlainTextEdit>(dialog, Folder::AddressBox);
    // A new dialog shares with the world and keeps OK off while the name is empty.
    QVERIFY(control<QRadioButton>(dialog, Folder::WorldRadio)->isChecked());
    QVERIFY(!ok->isEnabled());
    name->setText(u"My Trip: Rome & Paris_2007"_s);
    // Colon and ampersand are dropped, each space becomes a hyphen and the underscore stays, so "
    // & " gives "--".
    QCOMPARE(webName->text(), u"My-Trip-Rome--Paris_2007"_s);
    QVERIFY(ok->isEnabled() && webName->isEnabled() && !addresses->isEnabled());
    // Sharing with the world needs a web name; sharing with friends does not, and takes addresses.
    name->setText(u"!!!"_s);
    QVERIFY(!ok->isEnabled());
    control<QRadioButton>(dialog, Folder::FriendsRadio)->click();
    QVERIFY(ok->isEnabled() && !webName->isEnabled() && addresses->isEnabled());
    QVERIFY(control<LinkLabel>(dialog, Folder::AddressBookLink)->isEnabled());
    // Private sharing needs neither a web name nor addresses.
    control<QRadioButton>(dialog, Folder::PrivateRadio)->click();
    QVERIFY(ok->isEnabled() && !addresses->isEnabled());
}

void PostPanelDialogsTest::suggestWithNothingToSuggest()
{
    AgentConnection agent;
    FolderDialog dialog(agent);
    // "Their birthday party" suggests "birthday, party, ": "Their" is left out and every tag ends
    // with a comma and a space.
    control<QLineEdit>(dialog, Folder::NameBox)->setText(u"Their birthday party"_s);
    auto* suggest = control<LinkLabel>(dialog, Folder::SuggestLink);
    QTest::mouseClick(suggest, Qt::LeftButton);
    QCOMPARE(control<QLineEdit>(dialog, Folder::TagsBox)->text(), u"birthday, party, "_s);
    // Added to what was typed, each tag once.
    control<QLineEdit>(dialog, Folder::TagsBox)->setText(u"Party cake"_s);
    QTest::mouseClick(suggest, Qt::LeftButton);
    QCOMPARE(control<QLineEdit>(dialog, Folder::TagsBox)->text(), u"Party cake, birthday, "_s);
    // Reset so the later check shows that the failed suggestion left the tags alone.
    control<QLineEdit>(dialog, Folder::TagsBox)->setText(u"birthday, party, "_s);

    // Single letters leave nothing to suggest, so an information box titled Vistrel shows instead
    // of tags being added.
    control<QLineEdit>(dialog, Folder::NameBox)->setText(u"a b c"_s);
    QString shown;
    QVERIFY(whenModalShows(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), u"Vistrel"_s);
            QCOMPARE(box->icon(), QMessageBox::Information);
            shown = box->text();
            box->accept();
        },
        [&] { QTest::mouseClick(suggest, Qt::LeftButton); }));
    QCOMPARE(shown, S::text(S::NothingToSuggest));
    QCOMPARE(control<QLineEdit>(dialog, Folder::TagsBox)->text(), u"birthday, party, "_s);
    QCOMPARE(control<QLineEdit>(dialog, Folder::NameBox)->text(), u"a b c"_s);
}

void PostPanelDialogsTest::addressBookMergesIntoTheBox()
{
    QVERIFY(QDir().mkpath(AddressBook::contactsFolder()));
    QFile book(AddressBook::contactsFolder() + u"/people.vcf"_s);
    QVERIFY(book.open(QIODevice::WriteOnly));
    // Ann's address has an SMTP: prefix and mixed case, Bo's a mailto: prefix and a type
    // parameter.
    book.write("BEGIN:VCARD\r\nFN:Ann\r\nEMAIL:SMTP:Ann@Example.ORG\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nFN:Bo\r\nEMAIL;TYPE=WORK:mailto:bo@example.org\r\nEND:VCARD\r\n");
    book.close();

    AgentConnection agent;
    FolderDialog dialog(agent);
    control<QRadioButton>(dialog, Folder::FriendsRadio)->click();
    auto* addresses = control<QPlainTextEdit>(dialog, Folder::AddressBox);
    // Unsorted, and bo repeats a contact of the book, so the merge must sort and drop the repeat.
    addresses->setPlainText(u"zed@example.org\nbo@example.org"_s);
    auto* link = control<LinkLabel>(dialog, Folder::AddressBookLink);

    // Cancelled: the box is only sorted and freed of repeats.
    QVERIFY(whenModalShows([](QWidget* picker) { clickChild(picker, PostPanelIds::CancelButton); },
        [&] { QTest::mouseClick(link, Qt::LeftButton); }));
    QCOMPARE(addresses->toPlainText(), u"bo@example.org\nzed@example.org"_s);

    // Both ticked: merged, the prefix gone, lower case, sorted, no repeats.
    QVERIFY(whenModalShows(
        [](QWidget* picker) {
            auto* list = control<QTreeWidget>(picker, PostPanelIds::AddressPicker::ContactList);
            // Contacts are read after the picker shows, so both rows are waited for.
            QTRY_COMPARE(list->topLevelItemCount(), 2);
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                list->topLevelItem(row)->setCheckState(0, Qt::Checked);
            clickChild(picker, PostPanelIds::OkButton);
        },
        [&] { QTest::mouseClick(link, Qt::LeftButton); }));
    QCOMPARE(addresses->toPlainText(), u"ann@example.org\nbo@example.org\nzed@example.org"_s);
}

// The picker opens before its files are read, and a link to a pipe among them is left out instead of
// blocking the reading for ever.
void PostPanelDialogsTest::addressBookIsReadOffTheWindowsThread()
{
    const QString folder = m_dir.filePath(u"fifo-data/contacts"_s);
    QVERIFY(QDir().mkpath(folder));
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // This case uses a data home of its own, put back when the case ends so later cases see the
    // first one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(u"fifo-data"_s)));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    QFile book(folder + u"/people.vcf"_s);
    QVERIFY(book.open(QIODevice::WriteOnly));
    book.write("BEGIN:VCARD\r\nFN:Ann\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n");
    book.close();
    const QString pipe = m_dir.filePath(u"pipe"_s);
    // A named pipe; opening it for reading would block until some writer opens it.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(QFile::link(pipe, folder + u"/a-pipe.vcf"_s));
    // The link to the pipe is already left out of the file list, only the card file remains.
    QCOMPARE(AddressBook::files(), QStringList { folder + u"/people.vcf"_s });

    AddressBookDialog picker;
    QSignalSpy shown(&picker, &AddressBookDialog::contactsShown);
    auto* list = control<QTreeWidget>(picker, PostPanelIds::AddressPicker::ContactList);
    // Right after construction the list is empty and reading is still underway; contactsShown
    // marks its end.
    QVERIFY(picker.isReading());
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(shown.wait());
    QVERIFY(!picker.isReading());
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(1), u"ann@example.org"_s);
}

void PostPanelDialogsTest::failedCreationKeepsTheDialogOpen()
{
    // No agent on this bus: the creation fails, the message window shows, the entries stay.
    AgentConnection agent(QDBusConnection::sessionBus());
    FolderDialog dialog(agent);
    dialog.show();
    control<QLineEdit>(dialog, Folder::NameBox)->setText(u"Holiday"_s);
    // Twice, so an OK after a failed creation still shows the message and keeps the dialog and its
    // entries.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool messageShown = false;
        whenModalShows(
            [&](QWidget* modal) {
                // Counts only the dialog's message window, not any other modal that might show.
                messageShown = ControlId::of(modal) == PostPanelIds::Dialog::Message;
                modal->close();
            },
            [&] { control<QPushButton>(dialog, PostPanelIds::OkButton)->click(); });
        QVERIFY(messageShown);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(control<QLineEdit>(dialog, Folder::NameBox)->text(), u"Holiday"_s);
    }
}

void PostPanelDialogsTest::wordQuestion_data()
{
    // current is the stored choice passed in (1 convert, 0 keep), click the radio chosen, stored
    // the value then expected in ConvertDocument, changed what askWordSettings returns.
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("click");
    QTest::addColumn<bool>("dontShow");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("changed");
    QTest::newRow("convert chosen") << 0 << int(PostPanelIds::WordSettings::ConvertRadio) << true << 1 << true;
    QTest::newRow("kept as it is") << 1 << int(PostPanelIds::WordSettings::KeepRadio) << false << 0 << true;
    // Convert is already checked when current is 1, so clicking it again reports no change.
    QTest::newRow("same choice") << 1 << int(PostPanelIds::WordSettings::ConvertRadio) << false << 1 << false;
}

void PostPanelDialogsTest::wordQuestion()
{
    QFETCH(int, current);
    QFETCH(int, click);
    QFETCH(bool, dontShow);
    QFETCH(int, stored);
    QFETCH(bool, changed);
    int choice = current;
    // Starts opposite to the expected answer, so a call that never returns a value cannot pass.
    bool answer = !changed;
    QVERIFY(whenModalShows(
        [&](QWidget* dialog) {
            const int checkedAtStart
                = current == 1 ? PostPanelIds::WordSettings::ConvertRadio : PostPanelIds::WordSettings::KeepRadio;
            QVERIFY(control<QRadioButton>(dialog, checkedAtStart)->isChecked());
            control<QCheckBox>(dialog, PostPanelIds::WordSettings::DontShowBox)->setChecked(dontShow);
            clickChild(dialog, click);
            clickChild(dialog, PostPanelIds::OkButton);
        },
        [&] { answer = WordSettingsDialog::askWordSettings(choice); }));
    QCOMPARE(answer, changed);
    QCOMPARE(choice, stored);
    // 9 is neither 0 nor 1, so a setting never written fails the comparison.
    QCOMPARE(SettingsStore::readSettingNumber(SettingsStore::rootKey(), u"ConvertDocument"_s, 9), quint32(stored));
    // ShowConvertSettings is 0 when the don't-show box was ticked, 1 otherwise.
    QCOMPARE(SettingsStore::readSettingNumber(SettingsStore::rootKey(), u"ShowConvertSettings"_s, 9),
        quint32(dontShow ? 0 : 1));
}

void PostPanelDialogsTest::itemControlMissing()
{
    // A classes file without the item details control: the item is refused and nothing is added.
    qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(m_dir.filePath(u"empty-classes.conf"_s)));
    ShareUI panel;
    // The item is refused because the classes file has no entry for the item details control.
    QVERIFY(!panel.AddItem(u"/n/a.jpg"_s, u"A"_s, u"/n/a.jpg"_s, {}, {}, ShareItemType::File, 0, 0));
    QCOMPARE(panel.itemCount(), 0);
    QVERIFY(!panel.HasImages());
}

void PostPanelDialogsTest::madeThroughTheClassesFile()
{
    // Also points VISTREL_CLASSES_CONF back at classes.conf in m_dir, after itemControlMissing
    // changed it.
    QVERIFY(registerItemControl(m_dir));
    void* library = dlopen(POSTPANEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    QVERIFY(library);
    const auto registerComponents = reinterpret_cast<int (*)()>(dlsym(library, "registerComponents"));
    QVERIFY(registerComponents);
    // The panel's own library is entered in the same classes file as the item control.
    QCOMPARE(registerComponents(), ComponentRegistry::RegistrationDone);
    dlclose(library);
    const QString path = QFileInfo(QStringLiteral(POSTPANEL_LIBRARY)).canonicalFilePath();
    // The identifiers come from the library's metadata, which names the hosts' identifier.
    QCOMPARE(ComponentRegistry::pluginProgIds(path), std::optional(QStringList { ControlProgId::shareUi() }));
    // The plain and the .1-suffixed identifier both lead to the same canonical library path.
    QCOMPARE(ComponentRegistry::libraryFor(u"postpanel.ShareUI"_s), path);
    QCOMPARE(ComponentRegistry::libraryFor(u"postpanel.ShareUI.1"_s), path);

    QWidget host;
    // Made by identifier through the classes file, inside host; on failure error says why.
    const auto created = ControlFactory::create<IShareUI>(u"postpanel.ShareUI"_s, &host);
    QVERIFY2(created.control, qPrintable(created.error));
    // The same widget also implements the editor events interface.
    QVERIFY(qobject_cast<IQZHTMLEditorEvents*>(created.widget));
    created.control->setSingleFile(false);
    QVERIFY(!created.control->SingleFile());
    QVERIFY(
        created.control->AddItem(u"/n/notes.txt"_s, u"Notes"_s, u"/n/notes.txt"_s, {}, {}, ShareItemType::File, 0, 0));
    delete created.widget;
}

CONTROL_HOST_TEST_MAIN(PostPanelDialogsTest)
#include "tst_postpaneldialogs.moc"
