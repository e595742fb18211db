// Names and e-mail addresses read out of address book exports, and the steps that get them there.
#include "core/vcardreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using Contact = VCardReader::Contact;
using ContactList = QList<Contact>;

Q_DECLARE_METATYPE(ContactList)

class VCardReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsExports_data();
    void readsExports();
    void unfoldsLines_data();
    void unfoldsLines();
    void brokenCardsGiveWhatCanBeRead_data();
    void brokenCardsGiveWhatCanBeRead();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void addressesAreBounded();
};

void VCardReaderTest::readsExports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<ContactList>("expected");
    QTest::newRow("Thunderbird 4.0") << "thunderbird.vcf"
                                     << ContactList { { u"Ann Example"_s,
                                            { u"ann@example.org"_s, u"ann.work@example.com"_s } } };
    QTest::newRow("Evolution 3.0, folded address, card without address left out")
        << "evolution.vcf"
        << ContactList { { u"J\u00f6rg M\u00fcller"_s, { u"joerg@example.de"_s, u"jm@example.net"_s } } };
    QTest::newRow("Android 2.1, quoted-printable UTF-8 name with a soft break")
        << "android.vcf"
        << ContactList { { u"L\u00e9a Dupont de la Tr\u00e8s Longue Famille"_s, { u"lea@example.fr"_s } } };
    QTest::newRow("macOS, grouped EMAIL with mailto:, quoted TYPE")
        << "macos.vcf" << ContactList { { u"Bob Smith"_s, { u"BOB@Example.COM"_s, u"bob@work.example"_s } } };
}

void VCardReaderTest::readsExports()
{
    QFETCH(QString, file);
    QFETCH(ContactList, expected);
    const ContactList contacts = VCardReader::readFile(QStringLiteral(VCARD_CORPUS "/") + file);
    QCOMPARE(contacts, expected);
}

void VCardReaderTest::unfoldsLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("CRLF, space and tab continuations")
        << QByteArray("A:1\r\n 2\r\n\t3\r\nB:4") << QList<QByteArray> { "A:123", "B:4" };
    QTest::newRow("LF and lone CR") << QByteArray("A:1\nB:2\rC:3\n") << QList<QByteArray> { "A:1", "B:2", "C:3" };
    QTest::newRow("soft break only when quoted-printable")
        << QByteArray("X;ENCODING=QUOTED-PRINTABLE:a=\nb\nY:c=\nZ:d")
        << QList<QByteArray> { "X;ENCODING=QUOTED-PRINTABLE:ab", "Y:c=", "Z:d" };
    QTest::newRow("continuation before any line starts one") << QByteArray(" A:1") << QList<QByteArray> { " A:1" };
}

void VCardReaderTest::unfoldsLines()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(VCardReader::unfold(data), lines);
}

void VCardReaderTest::brokenCardsGiveWhatCanBeRead_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<ContactList>("expected");
    QTest::newRow("no END") << QByteArray("BEGIN:VCARD\nEMAIL:a@b\n") << ContactList {};
    QTest::newRow("lines outside a card") << QByteArray("EMAIL:x@y\nBEGIN:VCARD\nEMAIL:a@b\nEND:VCARD\nEMAIL:z@y")
                                          << ContactList { { u""_s, { u"a@b"_s } } };
    QTest::newRow("line without colon, empty address")
        << QByteArray("BEGIN:VCARD\nFN Ann\nEMAIL:\nEMAIL:mailto:\nEMAIL:a@b\nEND:VCARD")
        << ContactList { { u""_s, { u"a@b"_s } } };
    QTest::newRow("escapes and colon in a quoted parameter")
        << QByteArray("BEGIN:VCARD\nFN;X=\"a:b\":Smith\\, Ann\\nJr\nEMAIL:a@b\nEND:VCARD")
        << ContactList { { u"Smith, Ann\nJr"_s, { u"a@b"_s } } };
    QTest::newRow("broken escapes and quoted-printable")
        << QByteArray("BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:=Z1=4\nEMAIL;QUOTED-PRINTABLE:a=40b\\\nEND:VCARD")
        << ContactList { { u"=Z1=4"_s, { u"a@b\\"_s } } };
    QTest::newRow("many empty parameters") << "BEGIN:VCARD\nEMAIL" + QByteArray(100000, ';') + ":a@b\nEND:VCARD"
                                           << ContactList { { u""_s, { u"a@b"_s } } };
    QTest::newRow("repeated mailto:") << "BEGIN:VCARD\nEMAIL:" + QByteArray("mailto: ").repeated(10000)
            + "a@b\nEND:VCARD" << ContactList { { u""_s, { u"a@b"_s } } };
    QTest::newRow("soft breaks after a long parameter head")
        << "BEGIN:VCARD\nFN:Ann\nEMAIL;ENCODING=QUOTED-PRINTABLE;X-" + QByteArray(10000, 'A') + ":a=\n=40=\n"
            + QByteArray("=\n").repeated(10000) + "b\nEND:VCARD"
        << ContactList { { u"Ann"_s, { u"a@b"_s } } };
    QTest::newRow("Latin-1 name") << QByteArray("BEGIN:VCARD\nFN;CHARSET=ISO-8859-1:Ren\xe9\nEMAIL:r@e\nEND:VCARD")
                                  << ContactList { { u"Ren\u00e9"_s, { u"r@e"_s } } };
}

void VCardReaderTest::brokenCardsGiveWhatCanBeRead()
{
    QFETCH(QByteArray, data);
    QFETCH(ContactList, expected);
    QCOMPARE(VCardReader::read(data), expected);
}

void VCardReaderTest::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("read");
    QTest::newRow("file") << u"file"_s << true;
    QTest::newRow("link to a file") << u"link to file"_s << true;
    QTest::newRow("pipe") << u"pipe"_s << false;
    QTest::newRow("link to a pipe") << u"link to pipe"_s << false;
    QTest::newRow("link to a device") << u"link to device"_s << false;
    QTest::newRow("folder") << u"folder"_s << false;
}

// A pipe would block the reader for ever and a device could feed it without end: neither is opened
// for reading, also behind a link.
void VCardReaderTest::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"card.vcf"_s);
    const QString pipe = dir.filePath(u"pipe"_s);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("BEGIN:VCARD\nEMAIL:a@b\nEND:VCARD\n");
    out.close();
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    QVERIFY(QFile::link(file, dir.filePath(u"link to file"_s)));
    QVERIFY(QFile::link(pipe, dir.filePath(u"link to pipe"_s)));
    QVERIFY(QFile::link(u"/dev/zero"_s, dir.filePath(u"link to device"_s)));
    const QString path = kind == u"file"_s ? file : dir.filePath(kind);

    QCOMPARE(VCardReader::isRegularFile(path), read);
    const ContactList expected = read ? ContactList { { u""_s, { u"a@b"_s } } } : ContactList {};
    QCOMPARE(VCardReader::readFile(path), expected);
}

void VCardReaderTest::addressesAreBounded()
{
    const QByteArray data = "BEGIN:VCARD\n" + QByteArray("EMAIL:a@b\n").repeated(VCardReader::maxAddresses + 5)
        + "END:VCARD\nBEGIN:VCARD\nEMAIL:c@d\nEND:VCARD\n";
    const ContactList contacts = VCardReader::read(data);
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts.first().emails.size(), VCardReader::maxAddresses);
}

QTEST_GUILESS_MAIN(VCardReaderTest)
#include "tst_vcardreader.moc"
