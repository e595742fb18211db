// What the upload list shows and sends, as tables of cases: the sharing texts and pictures of
// folders, the members line, sorting by "Shared With", web names, member addresses, the address book
// merge, and the popular-tags picker.
#include "addresstext.h"
#include "foldercollection.h"
#include "folderlistview.h"
#include "populartagsdialog.h"
#include "postpanelstrings.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Every record gets the same name, so rows built from it differ only in ownership, web address,
// member count and owner address. The owner address is empty unless given.
FolderRecord folder(bool mine, const QString& webName, int members, const QString& owner = {})
{
    FolderRecord record;
    record.name = u"Trips"_s;
    record.mine = mine;
    record.webAddress = webName;
    record.memberCount = members;
    record.ownerEmail = owner;
    return record;
}

}

// QtTest runs each slot as a test; a slot named with _data fills a table, and the slot of the same
// name without it runs once per row, reading the columns by QFETCH in the order they were added.
class PostPanelTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sharingOfAFolder_data();
    void sharingOfAFolder();
    void sortedBySharing();
    void webName_data();
    void webName();
    void membersFromText_data();
    void membersFromText();
    void addressBookMerge();
    void popularTagsPicker_data();
    void popularTagsPicker();
};

void PostPanelTextsTest::sharingOfAFolder_data()
{
    QTest::addColumn<FolderRecord>("record");
    QTest::addColumn<QString>("sharing");
    QTest::addColumn<int>("image");
    QTest::addColumn<QString>("membersLine");
    // Ownership is settled first: a folder that is not mine shows its owner and picture 2 whatever
    // else it holds. With no members, the members line is the invite text.
    QTest::newRow("someone else's") << folder(false, {}, 0, u"bo@example.org"_s) << "Belongs to bo@example.org" << 2
                                    << "Invite others to this folder";
    // For a folder of mine, a web address gives "Entire World" and picture 3, members with no web
    // address give "Group" and picture 1, and neither gives "Private" and picture 0. A count is
    // added only when it is above zero.
    QTest::newRow("world with members") << folder(true, u"trips"_s, 3) << "Entire World (3)" << 3 << "3 member(s)";
    QTest::newRow("group") << folder(true, {}, 3) << "Group (3)" << 1 << "3 member(s)";
    QTest::newRow("private") << folder(true, {}, 0) << "Private" << 0 << "Invite others to this folder";
    QTest::newRow("world without members")
        << folder(true, u"trips"_s, 0) << "Entire World" << 3 << "Invite others to this folder";
}

void PostPanelTextsTest::sharingOfAFolder()
{
    QFETCH(FolderRecord, record);
    QFETCH(QString, sharing);
    QFETCH(int, image);
    QFETCH(QString, membersLine);
    QCOMPARE(FolderCollection::sharingText(record), sharing);
    QCOMPARE(int(FolderCollection::rowImage(record)), image);
    QCOMPARE(FolderCollection::membersLine(&record), membersLine);
    // Without a record there is no members line at all, not even the invite text.
    QCOMPARE(FolderCollection::membersLine(nullptr), QString());
}

void PostPanelTextsTest::sortedBySharing()
{
    FolderCollection folders;
    folders.append(folder(true, u"w"_s, 0));
    folders.append(folder(true, {}, 2));
    folders.append(folder(true, {}, 0));
    FolderListView view;
    view.showFolders(folders);
    view.selectIndex(1);
    // Sorted on this column, the order follows the sharing level rather than the text, which
    // alphabetically would put "Entire World" first. The selection must still report index 1 after
    // the rows move.
    view.sortBy(FolderListView::SharedWithColumn);
    QStringList order;
    for (int row = 0; row < view.topLevelItemCount(); ++row)
        order.append(view.topLevelItem(row)->text(FolderListView::SharedWithColumn));
    QCOMPARE(order, QStringList({ u"Private"_s, u"Group (2)"_s, u"Entire World"_s }));
    QCOMPARE(view.selectedIndex(), 1);
}

void PostPanelTextsTest::webName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("webName");
    // Colon and ampersand are dropped and each space becomes a hyphen, so " & " between Rome and
    // Paris leaves two hyphens. Underscore and digits stay.
    QTest::newRow("punctuation dropped, spaces to hyphens") << "My Trip: Rome & Paris_2007"
                                                            << "My-Trip-Rome--Paris_2007";
    // "Café Über" keeps "Caf", turns the space into "-", drops "Ü" and keeps "ber".
    QTest::newRow("letters beyond a-z dropped") << u"Caf\u00e9 \u00dcber"_s << "Caf-ber";
}

void PostPanelTextsTest::webName()
{
    QFETCH(QString, name);
    QFETCH(QString, webName);
    QCOMPARE(AddressText::webName(name), webName);
}

void PostPanelTextsTest::membersFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("members"); // empty with valid false: no list at all
    QTest::addColumn<bool>("valid");
    // Comma, semicolon, CR LF and LF all separate addresses, and a trailing separator adds no
    // empty member.
    QTest::newRow("comma on a line, semicolon on the next")
        << "ann@example.org, bo@example.org\r\ncy@example.org;"
        << QStringList { u"ann@example.org"_s, u"bo@example.org"_s, u"cy@example.org"_s } << true;
    QTest::newRow("a word without @ drops everything") << "ann@example.org, friend" << QStringList {} << false;
    QTest::newRow("line feeds of a Qt text box separate too")
        << "ann@example.org\nbo@example.org\n\n"
        << QStringList { u"ann@example.org"_s, u"bo@example.org"_s } << true;
    // Whitespace alone gives a list that is present but empty, unlike the rejected case, which
    // gives no list.
    QTest::newRow("blank text sets no one") << " \r\n\t" << QStringList {} << true;
}

void PostPanelTextsTest::membersFromText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, members);
    QFETCH(bool, valid);
    const std::optional<MemberList> list = AddressText::members(text);
    QCOMPARE(list.has_value(), valid);
    if (!list)
        return;
    QStringList addresses;
    for (const MemberRecord& member : list->items) {
        // Members read from typed text are never marked as the owner.
        QVERIFY(!member.owner);
        addresses.append(member.email);
    }
    QCOMPARE(addresses, members);
}

void PostPanelTextsTest::addressBookMerge()
{
    // The chosen entry loses its "SMTP:" prefix and trailing space and is lowercased. It is then
    // sorted with the existing text into lines joined by CR LF.
    QCOMPARE(AddressText::mergeChosen(u"zed@example.org"_s, { u"SMTP:Ann@Example.ORG "_s, u"bo@example.org"_s }),
        u"ann@example.org\r\nbo@example.org\r\nzed@example.org"_s);
    // "a@b" and "A@B" count as one address, and the first spelling is kept. An empty entry and one
    // without @ add nothing.
    QCOMPARE(AddressText::mergeChosen(u"a@b\r\nA@B\r\n"_s, { QString(), u"no address"_s }), u"a@b"_s);
    // Case is kept ("A@x" stays upper), the case-only duplicate "a@x" is dropped, and mixed LF and
    // CR LF input comes out joined by CR LF.
    QCOMPARE(AddressText::sortedLines(u"b@x\nA@x\r\na@x"_s), u"A@x\r\nb@x"_s);
}

void PostPanelTextsTest::popularTagsPicker_data()
{
    QTest::addColumn<QString>("popular");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("result");
    // "music" and "Music" are listed apart, and the result is the typed text first, then the
    // ticked tags in list order, joined by ", ".
    QTest::newRow("typed and ticked") << "video, music, Music" << QStringList { u"music"_s, u"Music"_s, u"video"_s }
                                      << "extra" << QStringList { u"video"_s, u"Music"_s } << "extra, Music, video";
    QTest::newRow("an empty entry is listed")
        << "music, , video" << QStringList { QString(), u"music"_s, u"video"_s } << "" << QStringList {} << "";
    // Ticking "c" before "a" still gives "a, c", because ticks are read in list order, not tick
    // order.
    QTest::newRow("ticked only, sorted") << "b,a,,c" << QStringList { u"a"_s, u"b"_s, u"c"_s } << ""
                                         << QStringList { u"c"_s, u"a"_s } << "a, c";
}

void PostPanelTextsTest::popularTagsPicker()
{
    QFETCH(QString, popular);
    QFETCH(QStringList, listed);
    QFETCH(QString, typed);
    QFETCH(QStringList, ticked);
    QFETCH(QString, result);
    PopularTagsDialog dialog(popular);
    QStringList shown;
    for (int row = 0; row < dialog.tagList()->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = dialog.tagList()->topLevelItem(row);
        shown.append(item->text(0));
        // Matching is exact, so ticking "Music" leaves "music" unticked.
        if (ticked.contains(item->text(0)))
            item->setCheckState(0, Qt::Checked);
    }
    QCOMPARE(shown, listed);
    dialog.newTagsBox()->setText(typed);
    QCOMPARE(dialog.chosen(), result);
}

QTEST_MAIN(PostPanelTextsTest)
#include "tst_postpaneltexts.moc"
