/*
 * Checks the HTML piece writer, the text file it writes through and the cache name generator
 * against exact bytes on disk. Each case writes into one temporary folder shared by the whole test
 * object, reads the file back raw and compares it with a byte string built from the constants
 * below. Any change to line endings, the leading mark, the source comment or the header layout
 * therefore shows up as a mismatch. A count of open descriptors guards the failure path against a
 * handle left open.
 */
#include "core/cachefilename.h"
#include "core/htmlpiecewriter.h"
#include "core/utf8textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Leading mark that the writer and Utf8TextFile in Utf8WithBom mode put before the text; every
// expected file in these rows begins with it, and textFileReads counts its three bytes in the
// size.
const QByteArray bom("\xEF\xBB\xBF");
// Everything a wrapped piece gets before its content, with CRLF line ends and the title fixed to
// T; the markup-title row swaps only the title element.
const QByteArray head("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                      "<title>T</title>\r\n<base target=\"_top\">\r\n</head>\r\n<body>\r\n");
const QByteArray tail("\r\n</body>\r\n</html>");
const QByteArray comment11("<!-- saved from url=(0011)http://a.b/ -->\r\n\r\n");

// Returns the raw bytes, or a marker that none of the expected values equals, so an unreadable
// file fails the comparison instead of passing it.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Counts this process's open descriptors as the entries of /proc/self/fd; where that folder
// doesn't exist both counts are 0 and the comparison holds without checking anything.
int openFileCount() { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); }

} // namespace

class TestHtmlPieceWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesLayout_data();
    void writesLayout();
    void unwritablePathFailsAndKeepsNothingOpen();
    void overwritesExistingFile();
    void textFileModes_data();
    void textFileModes();
    void textFileReads();
    void cacheFileNamesAreFreshGuids();

private:
    // One folder for all cases, removed with the test object; rows reuse the same file names, so
    // each write has to replace what an earlier row left.
    QTemporaryDir m_dir;
};

void TestHtmlPieceWriter::writesLayout_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QByteArray>("expected");

    // Eleven UTF-16 units long, hence (0011) in comment11.
    const QString a11 = QStringLiteral("http://a.b/");
    QTest::newRow("note: no wrap, no address")
        << false << QString() << QString() << QStringLiteral("Milk\r\nEggs") << bom + "Milk\r\nEggs";
    QTest::newRow("editor piece: no wrap, address")
        << false << QString() << a11 << QStringLiteral("<b>x</b>") << bom + comment11 + "<b>x</b>";
    QTest::newRow("web selection: wrap, address") << true << QStringLiteral("T") << a11 << QStringLiteral("<p>x</p>")
                                                  << bom + comment11 + head + "<p>x</p>" + tail;
    // An about:blank address is matched without regard to case and yields no source comment at
    // all.
    QTest::newRow("about:blank in any case writes no comment")
        << false << QString() << QStringLiteral("About:BLANK") << QStringLiteral("x") << bom + "x";
    QTest::newRow("explicit about:blank, wrapped") << true << QStringLiteral("T") << QStringLiteral("about:blank")
                                                   << QStringLiteral("x") << bom + head + "x" + tail;
    // The next four rows fix when a table element is put around wrapped content: a lone row tag,
    // in any case, gets one; content that is a complete table gets none; a cell ahead of a table
    // still gets one; a table without rows or cells gets none.
    QTest::newRow("lone upper-case row gets a table")
        << true << QStringLiteral("T") << QString() << QStringLiteral("<TR><TD>1</TD></TR>")
        << bom + head + "<table>\r\n<TR><TD>1</TD></TR></table>\r\n" + tail;
    QTest::newRow("complete table gets none")
        << true << QStringLiteral("T") << QString() << QStringLiteral("<table><tr><td>1</td></tr></table>")
        << bom + head + "<table><tr><td>1</td></tr></table>" + tail;
    QTest::newRow("cell before a complete table gets one")
        << true << QStringLiteral("T") << QString() << QStringLiteral("<td>a</td><table><tr><td>1</td></tr></table>")
        << bom + head + "<table>\r\n<td>a</td><table><tr><td>1</td></tr></table></table>\r\n" + tail;
    QTest::newRow("table without rows or cells gets none")
        << true << QStringLiteral("T") << QString() << QStringLiteral("<table></table>")
        << bom + head + "<table></table>" + tail;
    // Without wrap the content is written as given, even when it holds a row tag.
    QTest::newRow("row without wrap is left alone")
        << false << QString() << QString() << QStringLiteral("<tr>") << bom + "<tr>";
    QTest::newRow("empty content, wrapped: empty document")
        << true << QStringLiteral("T") << QString() << QString() << bom + head + tail;
    // The title is copied in without escaping, and the %1 stays literal, so no argument
    // substitution runs over it.
    QTest::newRow("title with markup is verbatim")
        << true << QStringLiteral("<b>%1 & </b>") << QString() << QString()
        << bom + QByteArray(head).replace("<title>T</title>", "<title><b>%1 & </b></title>") + tail;
    QTest::newRow("long address prints all digits")
        << false << QString() << QStringLiteral("http://x/") + QString(9991, QLatin1Char('a')) << QString()
        << bom + "<!-- saved from url=(10000)http://x/" + QByteArray(9991, 'a') + " -->\r\n\r\n";
    QTest::newRow("length counts UTF-16 units, bytes are UTF-8")
        << false << QString() << QStringLiteral("http://\u00e9/\U0001F600") << QStringLiteral("\u00fc")
        << bom + "<!-- saved from url=(0011)http://\xC3\xA9/\xF0\x9F\x98\x80 -->\r\n\r\n\xC3\xBC";
}

void TestHtmlPieceWriter::writesLayout()
{
    QFETCH(bool, wrap);
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, content);
    QFETCH(QByteArray, expected);

    const QString path = m_dir.filePath(QStringLiteral("piece.htm"));
    QVERIFY(HtmlPieceWriter(wrap, title, address).write(path, content));
    QCOMPARE(readAll(path), expected);
}

void TestHtmlPieceWriter::unwritablePathFailsAndKeepsNothingOpen()
{
    // Taken before the call, so a descriptor left open by the failed write would raise the count
    // afterwards.
    const int before = openFileCount();
    const QString path = m_dir.filePath(QStringLiteral("missing/folder/piece.htm"));
    QVERIFY(
        !HtmlPieceWriter(true, QStringLiteral("T"), QStringLiteral("http://a.b/")).write(path, QStringLiteral("x")));
    // A failed write leaves no partial file behind.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(openFileCount(), before);
}

void TestHtmlPieceWriter::overwritesExistingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("again.htm"));
    QVERIFY(HtmlPieceWriter(false, QString(), QString()).write(path, QStringLiteral("a much longer first text")));
    // The shorter second text must replace the file completely; without truncation the end of the
    // first text would follow short.
    QVERIFY(HtmlPieceWriter(false, QString(), QString()).write(path, QStringLiteral("short")));
    QCOMPARE(readAll(path), bom + "short");
}

void TestHtmlPieceWriter::textFileModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("expected");
    // Utf8WithBom puts the mark first and writes UTF-8, so é becomes two bytes.
    QTest::newRow("UTF-8 with mark") << int(Utf8TextFile::Utf8WithBom) << bom + "ab\xC3\xA9";
    // LocalEightBit writes no mark and encodes with the system codec, so the expected bytes are
    // derived the same way rather than fixed.
    QTest::newRow("8-bit, no mark") << int(Utf8TextFile::LocalEightBit)
                                    << QByteArray(
                                           QStringEncoder(QStringConverter::System).encode(QStringLiteral("ab\u00e9")));
}

void TestHtmlPieceWriter::textFileModes()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, expected);
    const QString path = m_dir.filePath(QStringLiteral("mode.txt"));
    Utf8TextFile file(path, Utf8TextFile::Mode(mode));
    QVERIFY(file.create());
    // Two writes on one open file append to each other; close must succeed and leave the file
    // closed.
    QVERIFY(file.writeText(QStringLiteral("a")));
    QVERIFY(file.writeText(QStringLiteral("b\u00e9")));
    QVERIFY(file.close());
    QVERIFY(!file.isOpen());
    QCOMPARE(readAll(path), expected);
}

void TestHtmlPieceWriter::textFileReads()
{
    const QString path = m_dir.filePath(QStringLiteral("read.txt"));
    Utf8TextFile missing(m_dir.filePath(QStringLiteral("absent.txt")), Utf8TextFile::Utf8WithBom);
    // Opening a missing file for reading fails and must not create it.
    QVERIFY(!missing.openRead());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("absent.txt"))));

    Utf8TextFile writer(path, Utf8TextFile::Utf8WithBom);
    QVERIFY(writer.create() && writer.writeText(QStringLiteral("xyz")) && writer.close());
    Utf8TextFile reader(path, Utf8TextFile::Utf8WithBom);
    QVERIFY(reader.openRead());
    // Size counts the raw file: the three mark bytes plus xyz make 6.
    QCOMPARE(reader.size(), 6);
    char buffer[16] = {};
    // Reading returns the bytes as stored, mark included; the buffer is larger than the file, so
    // the call returns 6, the number actually read.
    QCOMPARE(reader.read(buffer, sizeof buffer), 6);
    QCOMPARE(QByteArray(buffer, 6), bom + "xyz");
}

void TestHtmlPieceWriter::cacheFileNamesAreFreshGuids()
{
    const QString folder = m_dir.filePath(QStringLiteral("Cache"));
    const QString first = CacheFileName::nextIn(folder);
    const QString second = CacheFileName::nextIn(folder);
    // A slash, a lower-case hyphenated GUID and .htm, matched against what follows the folder
    // prefix.
    static const QRegularExpression shape(
        QStringLiteral("^/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.htm$"));
    QVERIFY(first.startsWith(folder));
    QVERIFY2(shape.match(first.mid(folder.size())).hasMatch(), qPrintable(first));
    QVERIFY(first != second);
    // Making names does not create the folder.
    QVERIFY(!QFileInfo::exists(folder));
    // Without a folder argument the name still ends in .htm.
    QVERIFY(CacheFileName::next().endsWith(QStringLiteral(".htm")));
}

QTEST_GUILESS_MAIN(TestHtmlPieceWriter)
#include "tst_htmlpiecewriter.moc"
