#include "core/documentrecord.h"
#include "core/folderlist.h"
#include "core/memberlist.h"
#include "core/profilelists.h"
#include "core/xmlrecordreader.h"

#include <QTest>

namespace {

// A written record text: the declaration, then the record's element.
QString declared(const char* element)
{
    return QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\n") + QString::fromUtf8(element);
}

MemberRecord member(const QString& email, bool owner)
{
    MemberRecord record;
    record.email = email;
    record.owner = owner;
    return record;
}

ProfileEntry entry(const QString& name, const QString& address)
{
    ProfileEntry record;
    record.name = name;
    record.address = address;
    return record;
}

FolderRecord sharedFolder()
{
    FolderRecord folder;
    folder.name = QStringLiteral("Trip & Co");
    folder.ownerEmail = QStringLiteral("owner@example.org");
    folder.uuid = QStringLiteral("U-2");
    folder.mine = false;
    folder.webAddress = QStringLiteral("trip");
    return folder;
}

}

class TestXmlRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Exact texts: other programs parse them, so attribute order and line feeds are fixed.
    void writtenTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        FolderRecord mine;
        mine.name = QStringLiteral("Holiday");
        mine.description = QStringLiteral("Summer");
        mine.ownerEmail = QStringLiteral("me@example.org");
        mine.uuid = QStringLiteral("U-1");
        mine.memberCount = 2;
        mine.webAddress = QStringLiteral("hol");
        mine.info.tags = QStringLiteral("sea sun");
        QTest::newRow("own folder")
            << mine.toText()
            << declared("<f n=\"Holiday\" Desc=\"Summer\" e=\"me@example.org\" u=\"U-1\" my=\"1\" m=\"2\" w=\"hol\">"
                        "<info t=\"sea sun\"/>\n</f>");
        QTest::newRow("shared folder without description or members")
            << sharedFolder().toText()
            << declared("<f n=\"Trip &amp; Co\" e=\"owner@example.org\" u=\"U-2\" w=\"trip\"><info/>\n</f>");

        DocumentRecord document;
        QTest::newRow("empty document keeps its flags")
            << document.toText() << declared("<document nm=\"1\" mi=\"0\"/>");
        document.name = QStringLiteral("a.jpg");
        document.tags = QStringLiteral("x,y");
        document.width = 640;
        document.height = 480;
        document.description = QStringLiteral("1 < 2 & \"so\"");
        document.sourceAddress = QStringLiteral("http://example.org/?a=1&b=2");
        document.notifyMembers = 0;
        document.introduction = 1;
        QTest::newRow("full document") << document.toText()
                                       << declared("<document n=\"a.jpg\" t=\"x,y\" w=\"640\" h=\"480\" nm=\"0\" "
                                                   "mi=\"1\"><c>1 &lt; 2 &amp; &quot;so&quot;</c>\n"
                                                   "<s>http://example.org/?a=1&amp;b=2</s>\n</document>");

        MemberList members;
        members.items
            = { member(QStringLiteral("me@example.org"), true), member(QStringLiteral("you@example.org"), false) };
        QTest::newRow("members")
            << members.toText()
            << declared("<Members><m e=\"me@example.org\" o=\"1\"/>\n<m e=\"you@example.org\"/>\n</Members>");

        FolderList folders;
        folders.items = { sharedFolder() };
        QTest::newRow("folders text has no declaration")
            << folders.rootText()
            << QStringLiteral("<Folders><f n=\"Trip &amp; Co\" e=\"owner@example.org\" u=\"U-2\" w=\"trip\"><info/>\n"
                              "</f>\n</Folders>");

        ProfileLists kin;
        kin.newEntries = { entry(QStringLiteral("Ann"), QStringLiteral("http://a")) };
        kin.popularEntries = { entry(QString(), QStringLiteral("http://b")) };
        QTest::newRow("profile text")
            << kin.rootText()
            << QStringLiteral("<kin><new><mod n=\"Ann\" u=\"http://a\"/>\n</new>\n<pop><mod u=\"http://b\"/>\n</pop>\n"
                              "</kin>");

        FolderInfo info;
        info.tags = QStringLiteral("a\"b");
        QTest::newRow("folder info") << info.toText() << declared("<info t=\"a&quot;b\"/>");
    }

    void writtenTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void roundTrips()
    {
        FolderList folders;
        FolderRecord own;
        own.name = QStringLiteral("Zoë's <pictures>");
        own.uuid = QStringLiteral("U-1");
        own.memberCount = 3;
        own.info.tags = QStringLiteral("family");
        folders.items = { own, sharedFolder() };
        FolderList foldersBack;
        QVERIFY(foldersBack.fromText(folders.toText()));
        QCOMPARE(foldersBack, folders);

        DocumentRecord document;
        document.description = QStringLiteral("<b>&amp;</b>");
        document.width = 12;
        DocumentRecord documentBack;
        QVERIFY(documentBack.fromText(document.toText()));
        QCOMPARE(documentBack, document);

        ProfileLists kin;
        kin.newEntries = { entry(QStringLiteral("Ann"), QStringLiteral("http://a")) };
        ProfileLists kinBack;
        QVERIFY(kinBack.fromText(kin.rootText()));
        QCOMPARE(kinBack, kin);
    }

    void readingRules()
    {
        FolderRecord folder;
        QVERIFY(folder.fromText(QStringLiteral("<f my=\"1\" e=\"someone@example.org\" m=\" 12abc\"/>")));
        QVERIFY(folder.mine);
        QVERIFY2(folder.ownerEmail.isEmpty(), "the owner of one's own folder is not read");
        QCOMPARE(folder.memberCount, 12);
        QVERIFY(folder.fromText(QStringLiteral("<f my=\"true\" m=\"x\"/>")));
        QVERIFY2(!folder.mine, "only \"1\" means the folder is the user's");
        QCOMPARE(folder.memberCount, 0);

        DocumentRecord document;
        QVERIFY(document.fromText(QStringLiteral("<document w=\"-3\" nm=\"\"/>")));
        QCOMPARE(document.width, -3);
        QCOMPARE(document.notifyMembers, 1);
        QVERIFY(document.description.isEmpty());

        ProfileLists kin;
        kin.popularEntries = { entry(QStringLiteral("kept"), QString()) };
        QVERIFY(kin.fromText(QStringLiteral("<kin><new><mod n=\"n1\"/></new></kin>")));
        QCOMPARE(kin.newEntries.size(), 1);
        QCOMPARE(kin.popularEntries.first().name, QStringLiteral("kept"));
    }

    // A list is read one record at a time: a record too long for a record, or nested too deep to read,
    // is skipped and the others are kept.
    void unreadableRecordsAreSkipped()
    {
        const QString list = QStringLiteral("<Members><m e=\"a@example.org\" o=\"1\"/><m e=\"")
            + QString(XmlRecordReader::maxRecordLength, u'x') + QStringLiteral("\"/><m e=\"deep\">")
            + QStringLiteral("<x>").repeated(XmlDoc::maxDepth) + QStringLiteral("</x>").repeated(XmlDoc::maxDepth)
            + QStringLiteral("</m><other/><m e=\"b@example.org\"/></Members>");
        MemberList members;
        QVERIFY(members.fromText(list));
        QCOMPARE(members.items.size(), 2);
        QCOMPARE(members.items.at(0), member(QStringLiteral("a@example.org"), true));
        QCOMPARE(members.items.at(1), member(QStringLiteral("b@example.org"), false));
    }

    void refusedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ill-formed") << QStringLiteral("<Members><m e=\"a\"></Members>");
        QTest::newRow("ill-formed after the list") << QStringLiteral("<Members><m e=\"a\"/></Members><x>");
        QTest::newRow("other element") << QStringLiteral("<f n=\"x\"/>");
        QTest::newRow("entity expansion")
            << QStringLiteral("<!DOCTYPE Members [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">"
                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><Members><m e=\"&c;&c;&c;&c;\"/></Members>");
        QTest::newRow("external entity") << QStringLiteral(
            "<!DOCTYPE Members [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Members><m e=\"&x;\"/>"
            "</Members>");
        QTest::newRow("deep nesting") << QStringLiteral("<Members>") + QStringLiteral("<m>").repeated(100000)
                + QStringLiteral("</m>").repeated(100000) + QStringLiteral("</Members>");
        QTest::newRow("huge attribute") << QStringLiteral("<Members><m e=\"") + QString(20 * 1024 * 1024, u'a')
                + QStringLiteral("\"/></Members>");
    }

    void refusedTexts()
    {
        QFETCH(QString, text);
        MemberList members;
        members.items = { member(QStringLiteral("kept@example.org"), false) };
        QVERIFY(!members.fromText(text));
    }
};

QTEST_GUILESS_MAIN(TestXmlRecords)
#include "tst_xmlrecords.moc"
