// The browser toolbar's rules without a browser: the buttons for each sign-in state and label choice,
// the message button's text, the folders menu (own, shared and invited folders, popular tags) and the
// quiz menu with the item numbers a choice comes back with, the search text and the capture shapes.
#include "toolbarrules.h"
#include "toolbarservice.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using Rules = ToolbarRules;

namespace {

// "command:label:enabled:visible" per button, in band order; labels only where they are not empty.
QStringList shapeOf(const QList<Rules::Button>& buttons)
{
    QStringList shape;
    for (const Rules::Button& button : buttons) {
        // The fourth field is empty for a visible button, so visible buttons have three fields and
        // hidden ones four, as in "32789:Sign out:on:hidden".
        shape << u"%1:%2:%3%4"_s.arg(button.command)
                     .arg(button.label)
                     .arg(button.enabled ? u"on"_s : u"off"_s)
                     .arg(button.visible ? QString() : u":hidden"_s);
    }
    return shape;
}

// A menu as text: "[heading: a(1) b(2)]" for a sub-menu, "-" for a separator, "label#command".
QString textOf(const QList<Rules::Entry>& entries)
{
    QStringList parts;
    for (const Rules::Entry& entry : entries) {
        switch (entry.kind) {
        case Rules::Entry::Kind::Separator:
            parts << u"-"_s;
            break;
        case Rules::Entry::Kind::SubMenu:
            // A space follows the colon only when there are entries, so an empty sub-menu reads
            // "[Private Folders:]".
            parts << u"["_s + entry.label + u":"_s + (entry.entries.isEmpty() ? QString() : u" "_s)
                    + textOf(entry.entries) + u"]"_s;
            break;
        case Rules::Entry::Kind::Item:
            parts << u"%1(%2)"_s.arg(entry.label).arg(entry.number);
            break;
        case Rules::Entry::Kind::Command:
            // A "*" marks a checked command, and unchecked ones show nothing.
            parts << u"%1#%2%3"_s.arg(entry.label).arg(entry.number).arg(entry.checked ? u"*"_s : QString());
            break;
        }
    }
    // Entries are joined with single spaces, so nested menus read flat inside their brackets.
    return parts.join(u' ');
}

QString folder(const QString& name, const QString& uuid, const QString& attributes)
{
    // The extra attributes are pasted in as raw XML, so a row can set any mix of them.
    return u"<f n=\"%1\" u=\"%2\" %3/>"_s.arg(name, uuid, attributes);
}

} // namespace

class TestToolbarRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row gives the sign-in state, the label choice and the message text, together with the
    // whole band that is expected.
    void buttons_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("labelsOn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("shape");
        // While signed out, the buttons that need an account are off, "Sign in" shows, and "Sign
        // out" and the message button are hidden.
        QTest::newRow("signed out, labels on")
            << false << true << u"ignored while signed out"_s
            << QStringList { u"32794::on"_s, u"32773:Go:on"_s, u"32769::off"_s, u"32768::off"_s, u"32792::off"_s,
                   u"32808::off"_s, u"32813::off"_s, u"32814:Social Kin:on"_s, u"32771:Sign in:on"_s,
                   u"32789:Sign out:on:hidden"_s, u"32770::on:hidden"_s };
        // The same band as with labels on, so the label choice changes nothing while signed out.
        QTest::newRow("signed out, labels off")
            << false << false << QString()
            << QStringList { u"32794::on"_s, u"32773:Go:on"_s, u"32769::off"_s, u"32768::off"_s, u"32792::off"_s,
                   u"32808::off"_s, u"32813::off"_s, u"32814:Social Kin:on"_s, u"32771:Sign in:on"_s,
                   u"32789:Sign out:on:hidden"_s, u"32770::on:hidden"_s };
        // While signed in, every button is on, and the message button carries the message text as
        // its label.
        QTest::newRow("signed in, labels on")
            << true << true << u"New photos"_s
            << QStringList { u"32794::on"_s, u"32773:Go:on"_s, u"32769:My Vistrel:on"_s, u"32768:Upload:on"_s,
                   u"32792:Capture:on"_s, u"32808:Web:on"_s, u"32813:Media:on"_s, u"32814:Social Kin:on"_s,
                   u"32771:Sign in:on:hidden"_s, u"32789:Sign out:on"_s, u"32770:New photos:on"_s };
        // Labels off take the texts of upload, capture, web and media only.
        QTest::newRow("signed in, labels off")
            << true << false << QString()
            << QStringList { u"32794::on"_s, u"32773:Go:on"_s, u"32769:My Vistrel:on"_s, u"32768::on"_s, u"32792::on"_s,
                   u"32808::on"_s, u"32813::on"_s, u"32814:Social Kin:on"_s, u"32771:Sign in:on:hidden"_s,
                   u"32789:Sign out:on"_s, u"32770::on:hidden"_s };
    }

    void buttons()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, labelsOn);
        QFETCH(QString, message);
        QFETCH(QStringList, shape);
        QCOMPARE(shapeOf(Rules::buttons(signedIn, labelsOn, message)), shape);
    }

    // Texts of up to 25 characters are kept. Longer ones keep their first 25 characters and get
    // "..." added.
    void messageLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("25 stay whole") << u"a"_s.repeated(25) << u"a"_s.repeated(25);
        QTest::newRow("26 are cut") << u"a"_s.repeated(26) << u"a"_s.repeated(25) + u"..."_s;
        // The text has 30 characters, so its first 25, "Your folder was shared to", are followed
        // by "...".
        QTest::newRow("30 are cut") << u"Your folder was shared today!"_s + u"!"_s << u"Your folder was shared to..."_s;
    }

    void messageLabel()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(Rules::messageLabel(text), label);
        // The whole text is the button's tool tip.
        QCOMPARE(Rules::buttons(true, true, text).last().toolTip, text);
    }

    // menu is the number passed to Rules::menu. An unknown number gives no entries and so an empty
    // text.
    void fixedMenus_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("labelsOn");
        QTest::addColumn<QString>("text");
        // In the product menu, the labels command is checked only when labels are on, and the last
        // entry follows the sign-in state.
        QTest::newRow("product, signed out") << 218 << false << true
                                             << u"Getting Started#32797 My Vistrel#32798 "
                                                "Show Toolbar Buttons Text Labels#32805* Sign In#32795"_s;
        QTest::newRow("product, signed in, labels off")
            << 218 << true << false
            << u"Getting Started#32797 My Vistrel#32798 Show Toolbar Buttons Text Labels#32805 Sign out#32796"_s;
        QTest::newRow("sign in") << 209 << false << true << u"Sign in as...#32774"_s;
        QTest::newRow("upload") << 210 << true << true
                                << u"Entire Folder#32799 Photos#32790 Videos#32800 Files#32778"_s;
        QTest::newRow("capture") << 219 << true << true
                                 << u"Rectangle#32782 Rounded Rectangle#32783 Ellipse#32784 Triangle#32785 "
                                    "Parallelogram#32786 Irregular Shape#32787"_s;
        QTest::newRow("web") << 220 << true << true
                             << u"Save Link to Current Page#32775 Save Selected Text & Images#32776 "
                                "Save Entire Web Page#32777"_s;
        QTest::newRow("media") << 221 << true << true << u"Record Voice#32806 Shoot Video#109"_s;
        QTest::newRow("no such menu") << 999 << true << true << QString();
    }

    void fixedMenus()
    {
        QFETCH(int, menu);
        QFETCH(bool, signedIn);
        QFETCH(bool, labelsOn);
        QFETCH(QString, text);
        QCOMPARE(textOf(Rules::menu(menu, signedIn, labelsOn)), text);
    }

    void foldersMenu_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("choices"); // item 1, 2, ... as kind:value
        // "my" with a count of 0 in "m" is private, a count of 3 is shared, and a folder with only
        // "e" is one the user was invited to.
        const QString three = u"<Folders>"_s + folder(u"Own"_s, u"u-own"_s, u"my=\"1\" m=\"0\""_s)
            + folder(u"Team"_s, u"u-team"_s, u"my=\"1\" m=\"3\""_s)
            + folder(u"Theirs"_s, u"u-theirs"_s, u"e=\"bob@example.org\""_s) + u"</Folders>"_s;
        // Items are numbered from 1 across the sub-menus in menu order. The number after the last
        // item is the "none" choice.
        QTest::newRow("one of each, no tags")
            << three << QString()
            << u"[Private Folders: Own(1)] [Shared Folders: Team(2)] [Folders I was invited to: Theirs(3)] - "
               "My Vistrel#32793"_s
            << QStringList { u"folder:u-own"_s, u"folder:u-team"_s, u"folder:u-theirs"_s, u"none"_s };
        // Tags are trimmed, empty ones are dropped and "Apple"/"apple" count once, then the tags
        // are sorted. Their sub-menu is shown first but numbered after the folders, so Site is
        // item 1 and the tags are 2 to 4.
        QTest::newRow("a web address shares; tags sorted and unique after the folders")
            << u"<Folders>"_s + folder(u"Site"_s, u"u-site"_s, u"my=\"1\" w=\"http://x/\""_s) + u"</Folders>"_s
            << u" zebra, Apple,,apple , mango"_s
            << u"[My Popular Tags: Apple(2) mango(3) zebra(4)] - [Private Folders:] [Shared Folders: Site(1)] "
               "[Folders I was invited to:] - My Vistrel#32793"_s
            << QStringList { u"folder:u-site"_s, u"tag:Apple"_s, u"tag:mango"_s, u"tag:zebra"_s, u"none"_s };
        // Unreadable XML still gives all three headings, and "," gives no tags, so there is no tag
        // sub-menu and no separator before the headings.
        QTest::newRow("unreadable folders: the headings alone")
            << u"<Folders><f n="_s << u","_s
            << u"[Private Folders:] [Shared Folders:] [Folders I was invited to:] - My Vistrel#32793"_s
            << QStringList { u"none"_s };
    }

    void foldersMenu()
    {
        QFETCH(QString, xml);
        QFETCH(QString, tags);
        QFETCH(QString, text);
        QFETCH(QStringList, choices);
        Rules::AgentLists lists;
        QCOMPARE(textOf(Rules::foldersMenu(xml, tags, lists)), text);
        // The array is indexed by the Choice::Kind value, so its order must follow the enum's
        // order.
        static const char* const kinds[] = { "none", "folder", "tag", "quiz" };
        for (int item = 1; item <= choices.size(); ++item) {
            // folderChoice uses the lists that foldersMenu filled in to map a menu item number
            // back to what it stands for.
            const Rules::Choice choice = Rules::folderChoice(lists, item);
            const QString kind = QString::fromLatin1(kinds[int(choice.kind)]);
            QCOMPARE(choice.kind == Rules::Choice::Kind::None ? kind : kind + u":"_s + choice.value, choices[item - 1]);
        }
        // Zero and negative numbers give no choice.
        QCOMPARE(Rules::folderChoice(lists, 0).kind, Rules::Choice::Kind::None);
        QCOMPARE(Rules::folderChoice(lists, -5).kind, Rules::Choice::Kind::None);
    }

    void kinMenu_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("addresses"); // item 1, 2, ...
        const QString both = u"<kin><new><mod n=\"Fresh\" u=\"q/fresh\"/></new>"
                             "<pop><mod n=\"Top\" u=\"q/top\"/><mod n=\"Second\" u=\"q/second\"/></pop></kin>"_s;
        // "Popular Quizzes" numbers first, "New Quizzes" is shown first.
        QTest::newRow("both lists") << true << both
                                    << u"[New Quizzes: Fresh(3)] [Popular Quizzes: Top(1) Second(2)] - "
                                       "My Social Kin#32814"_s
                                    << QStringList { u"q/top"_s, u"q/second"_s, u"q/fresh"_s, QString() };
        // An empty list of new quizzes gets no sub-menu, unlike the folder headings.
        QTest::newRow("only popular") << true << u"<kin><new/><pop><mod n=\"Top\" u=\"q/top\"/></pop></kin>"_s
                                      << u"[Popular Quizzes: Top(1)] - My Social Kin#32814"_s
                                      << QStringList { u"q/top"_s, QString() };
        // While signed out, and with XML that cannot be read, only the separator and the command
        // remain.
        QTest::newRow("signed out") << false << both << u"- My Social Kin#32814"_s << QStringList { QString() };
        QTest::newRow("broken") << true << u"<kin><pop><mod"_s << u"- My Social Kin#32814"_s
                                << QStringList { QString() };
    }

    void kinMenu()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, xml);
        QFETCH(QString, text);
        QFETCH(QStringList, addresses);
        Rules::AgentLists lists;
        QCOMPARE(textOf(Rules::kinMenu(signedIn, xml, lists)), text);
        // The number after the last quiz gives an empty address.
        for (int item = 1; item <= addresses.size(); ++item)
            QCOMPARE(Rules::kinChoice(lists, item).value, addresses[item - 1]);
    }

    void searchAndShapes()
    {
        // The search box's placeholder text counts as no search at all.
        QCOMPARE(Rules::searchText(u"search BY tags..."_s), QString());
        QCOMPARE(Rules::searchText(u"holiday"_s), u"holiday"_s);
        // The plain rectangle is a shape with an empty name, and the other shapes have named
        // forms.
        QCOMPARE(Rules::shapeOf(Rules::Rectangle), QString());
        QVERIFY(Rules::isShape(Rules::Rectangle));
        QCOMPARE(Rules::shapeOf(Rules::RoundedRectangle), u"RoundedRectangle"_s);
        QCOMPARE(Rules::shapeOf(Rules::IrregularShape), u"Irregular"_s);
        QVERIFY(!Rules::isShape(Rules::Photos));
    }

    // The menus as the extension gets them; a label that is markup stays text.
    void menusAsJson()
    {
        Rules::AgentLists lists;
        // The XML's "&lt;b&gt;" decodes to "<b>", and it must reach the extension as plain label
        // text.
        const QJsonArray entries = ToolbarService::toJson(Rules::foldersMenu(
            u"<Folders>"_s + folder(u"&lt;b&gt;x"_s, u"u1"_s, u"my=\"1\""_s) + u"</Folders>"_s, {}, lists));
        // The five entries are the three folder sub-menus, a separator and the command.
        QCOMPARE(entries.size(), 5);
        const QJsonObject own = entries.at(0).toObject();
        QCOMPARE(own.value(u"kind"_s).toString(), u"menu"_s);
        QCOMPARE(own.value(u"entries"_s).toArray().at(0).toObject().value(u"label"_s).toString(), u"<b>x"_s);
        QCOMPARE(entries.at(3).toObject().value(u"kind"_s).toString(), u"separator"_s);
        const QJsonArray product = ToolbarService::toJson(Rules::menu(Rules::ProductMenu, false, false));
        // A checkable entry always has "checked", even when it is false, and other entries leave
        // the key out.
        QCOMPARE(product.at(2).toObject().value(u"checked"_s), QJsonValue(false));
        QVERIFY(!product.at(0).toObject().contains(u"checked"_s));
    }
};

// These rules need no application object at all, unlike the other tests, which run without a GUI
// but still have a core application.
QTEST_APPLESS_MAIN(TestToolbarRules)
#include "tst_toolbarrules.moc"
