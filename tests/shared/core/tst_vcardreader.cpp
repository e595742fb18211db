// Names and e-mail addresses read out of address book exports, and the steps that get them there.
#include "vcardreader.h"

#include <QTest>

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
    QTest::newRow("Latin-1 name") << QByteArray("BEGIN:VCARD\nFN;CHARSET=ISO-8859-1:Ren\xe9\nEMAIL:r@e\nEND:VCARD")
                                  << ContactList { { u"Ren\u00e9"_s, { u"r@e"_s } } };
}

void VCardReaderTest::brokenCardsGiveWhatCanBeRead()
{
    QFETCH(QByteArray, data);
    QFETCH(ContactList, expected);
    QCOMPARE(VCardReader::read(data), expected);
}

QTEST_GUILESS_MAIN(VCardReaderTest)
#include "tst_vcardreader.moc"
