// The names a web grab gives: document names cut and cleaned from a selection or a title, and the
// file names of pictures copied into the cache folder, hostile addresses included.
#include "grabnaming.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestGrabNaming : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a selection's text, the page title and the document name expected, so a row
    // shows one naming rule on its own.
    void selectionName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        const QString thirtyFour = u"abcdefghijklmnopqrstuvwxyzabcdefgh"_s;
        // Unsafe characters at the end are dropped rather than left as a trailing space, and the
        // title is ignored when the text itself yields a name.
        QTest::newRow("full stop and question mark") << u"Hello. World?"_s << u"T"_s << u"Hello World"_s;
        // Thirty-four characters are kept whole, and only the first letter is capitalised.
        QTest::newRow("34 characters stay whole") << thirtyFour << QString() << u"A"_s + thirtyFour.mid(1);
        // Thirty-seven characters with no space are cut to the first 35, so the name ends in the
        // extra "i".
        QTest::newRow("35 without a space: first 35")
            << thirtyFour + u"ijk"_s << QString() << u"A"_s + thirtyFour.mid(1) + u"i"_s;
        // The text is 49 characters long. Spaces fall at indices 30 and 34, and the cut is made at
        // index 30, leaving "The quick brown fox jumps over".
        QTest::newRow("cut before the last early space") << u"The quick brown fox jumps over the lazy dog again"_s
                                                         << QString() << u"The quick brown fox jumps over"_s;
        // The spaces fall at index 4 and index 34. Only a space below index 34 counts, so the cut
        // is made at index 4, giving "Aaaa".
        QTest::newRow("a space at 34 does not count")
            << u"aaaa "_s + u"b"_s.repeated(29) + u" cccc"_s << QString() << u"Aaaa"_s;
        // Leading CR, LF, tab and spaces are trimmed first. In "word word …" the spaces fall at 4,
        // 9, …, 29, 34, so the last space that counts is at 29, which leaves six words.
        QTest::newRow("blanks around a long text")
            << u"\r\n\t  "_s + u"word "_s.repeated(10) << QString() << u"Word word word word word word"_s;
        QTest::newRow("empty text takes the title") << QString() << u"my page"_s << u"My page"_s;
        // The text is not empty, so the title is not used, even though nothing survives cleaning.
        QTest::newRow("only unsafe characters: empty, no title")
            << u"&:|*?!\\/<>%@^#$~\"."_s << u"Title"_s << QString();
        QTest::newRow("runs of unsafe characters become one space") << u"a//b..c"_s << QString() << u"A b c"_s;
        // The leading run of unsafe characters is dropped instead of becoming a leading space.
        QTest::newRow("path climbing") << u"../../etc/passwd"_s << QString() << u"Etc passwd"_s;
        // NUL and control characters vanish outright, unlike the unsafe characters, which become a
        // space.
        QTest::newRow("NUL and control characters dropped") << u"a\u0000b\u0007c"_s << QString() << u"Abc"_s;
        QTest::newRow("non-ASCII first letter") << u"élan vital"_s << QString() << u"Élan vital"_s;
        // With no space to cut at, 400 characters come down to 35.
        QTest::newRow("400 characters") << u"x"_s.repeated(400) << QString() << u"X"_s + u"x"_s.repeated(34);
    }

    // Runs once per row of selectionName_data.
    void selectionName()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(GrabNaming::selectionName(text, title), name);
    }

    // The colon and the bar go, each run of them together with its spaces becomes one space, and
    // the apostrophe stays.
    void pageName() { QCOMPARE(GrabNaming::pageName(u"news: today's | headlines"_s), u"News today's headlines"_s); }

    // A row's realSuffixes are the extensions that fit the picture's real type, with the first one
    // used when an extension must be given. An empty list means the type is not known.
    void pictureName_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("realSuffixes");
        QTest::addColumn<QString>("name");
        const QStringList jpeg { u"jpg"_s, u"jpeg"_s, u"jpe"_s };
        // The query is dropped, and "php" is not among the listed suffixes, so it is replaced by
        // the first of them, "jpg".
        QTest::newRow("script served as JPEG") << u"http://h/photo.php?id=3"_s << jpeg << u"photo.jpg"_s;
        // A listed suffix is matched without regard to case and kept as written.
        QTest::newRow("matching extension kept") << u"http://h/a/Cat.JPEG"_s << jpeg << u"Cat.JPEG"_s;
        QTest::newRow("no real type known") << u"http://h/photo.php?id=3"_s << QStringList() << u"photo.php"_s;
        QTest::newRow("no extension gets one") << u"http://h/pic"_s << jpeg << u"pic.jpg"_s;
        QTest::newRow("decoded") << u"http://h/my%20photo%C3%A9.png"_s << QStringList() << u"my photoé.png"_s;
        // The query is cut only after decoding, so an encoded "?" ends the name too, leaving "a"
        // with no extension.
        QTest::newRow("decoded question mark cuts") << u"http://h/a%3Fb.png"_s << QStringList() << u"a"_s;
        // Each unsafe character becomes its own "-" and runs are not merged, unlike in document
        // names.
        QTest::newRow("encoded slashes") << u"http://h/..%2F..%2Fetc%2Fpasswd"_s << QStringList()
                                         << u"..-..-etc-passwd"_s;
        // A name that decodes to ".." falls back to "picture".
        QTest::newRow("encoded dot dot") << u"http://h/%2e%2e"_s << QStringList() << u"picture"_s;
        QTest::newRow("encoded NUL") << u"http://h/a%00b.gif"_s << QStringList() << u"a-b.gif"_s;
        QTest::newRow("only unsafe characters") << u"http://h/%26%3A%7C%2A"_s << QStringList() << u"----"_s;
        QTest::newRow("no file name") << u"http://h/"_s << jpeg << u"picture.jpg"_s;
        // A name that is only an extension gets "picture" in front of it.
        QTest::newRow("extension only") << u"http://h/.png"_s << QStringList() << u"picture.png"_s;
        QTest::newRow("fragment ignored") << u"http://h/x.gif#top"_s << QStringList() << u"x.gif"_s;
    }

    void pictureName()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, realSuffixes);
        QFETCH(QString, name);
        QCOMPARE(GrabNaming::pictureName(address, realSuffixes), name);
    }

    void longPictureNameFitsAFileName()
    {
        // Each "é" is two UTF-8 bytes, so the 400 of them make 800 bytes. The limit is counted in
        // bytes, and the cut keeps the end of the name, so the extension survives.
        const QString name = GrabNaming::pictureName(u"http://h/"_s + u"é"_s.repeated(400) + u".png"_s);
        QVERIFY(name.toUtf8().size() <= 255);
        QVERIFY(name.endsWith(u"é.png"_s));
        // baseName drops both the folder and the extension.
        QCOMPARE(GrabNaming::baseName(u"/cache/photo.jpg"_s), u"photo"_s);
    }
};

QTEST_GUILESS_MAIN(TestGrabNaming)
#include "tst_grabnaming.moc"
