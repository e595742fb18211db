// The local service's parts that decide on client input, checked without a running server.
#include "admincommand.h"
#include "core/documentrecord.h"
#include "http/boundedinflate.h"
#include "servicetestclient.h"
#include "soap/answerwriter.h"
#include "soap/folderoperations.h"
#include "soap/soaprequest.h"
#include "store/documentstore.h"
#include "store/servicedatabase.h"
#include "store/uploadarea.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray deflated(const QByteArray& bytes) { return ServiceTestClient::zlibCompress(bytes); }

// An UploadEnd request whose DocInfo parameter carries `docInfo` as it is.
QByteArray uploadEndRequest(const QByteArray& docInfo)
{
    return "<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body>"
           "<m:UploadEnd xmlns:m='urn:PavoNS'><DocInfo>"
        + docInfo + "</DocInfo></m:UploadEnd></s:Body></s:Envelope>";
}

} // namespace

class TestServiceCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void destinationNames_data();
    void destinationNames();
    void areaWritesOnlyInside();
    void areaCutsUnrecordedBytes();
    void boundedInflate_data();
    void boundedInflate();
    void requestReferencesResolved();
    void binaryParameterAcceptsFoldedBase64();
    void soapAction_data();
    void soapAction();
    void kinList_data();
    void kinList();
    void cleanMembers_data();
    void cleanMembers();
    void documentRecord_data();
    void documentRecord();
    void folderAttributesInOrder();
    void databaseIsPrivate_data();
    void databaseIsPrivate();
};

void TestServiceCore::destinationNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("file") << QStringLiteral("photo.jpg") << true;
    QTest::newRow("resource folder") << QStringLiteral("page_files/pic.png") << true;
    QTest::newRow("dots inside a name") << QStringLiteral("a..b/..c") << true;
    QTest::newRow("non-ASCII") << QStringLiteral("Ünïcode ✓.txt") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("parent inside") << QStringLiteral("a/../../b") << false;
    QTest::newRow("current") << QStringLiteral("./a") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
    QTest::newRow("double slash") << QStringLiteral("a//b") << false;
    QTest::newRow("trailing slash") << QStringLiteral("a/") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
    QTest::newRow("component of 256 bytes") << QString(128, QChar(0xe9)) << false;
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << false;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << false;
    QTest::newRow("C1 control") << QStringLiteral("a") + QChar(0x85) + QStringLiteral("b") << false;
    QTest::newRow("1024 bytes") << (QString(200, u'x') + u'/').repeated(5) + QString(19, u'y') << true;
    QTest::newRow("1025 bytes") << (QString(200, u'x') + u'/').repeated(5) + QString(20, u'y') << false;
}

void TestServiceCore::destinationNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(UploadArea::destinationProblem(name).isEmpty(), safe);
}

void TestServiceCore::areaWritesOnlyInside()
{
    QTemporaryDir dir;
    UploadArea area(dir.path());
    using Refusal = UploadArea::Refusal;
    QCOMPARE(area.writeAt(QStringLiteral("../x"), QStringLiteral("a"), 0, 0, "1").refusal, Refusal::BadName);
    QCOMPARE(area.writeAt(QStringLiteral("abc"), QStringLiteral("../a"), 0, 0, "1").refusal, Refusal::BadName);
    QCOMPARE(area.writeAt(QStringLiteral("abc"), QStringLiteral("d/a"), 0, 0, "12").size, 2);
    QCOMPARE(area.writeAt(QStringLiteral("abc"), QStringLiteral("d/a"), 2, 2, "345").size, 5);
    QCOMPARE(area.replace(QStringLiteral("abc"), QStringLiteral("d/a"), "6").size, 1);
    QFile file(area.filePath(QStringLiteral("abc"), QStringLiteral("d/a")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("6"));
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { QStringLiteral("abc") });
}

// Bytes past the recorded size are the remains of a write whose record a crash prevented: they go
// before anything is written, and when the upload ends.
void TestServiceCore::areaCutsUnrecordedBytes()
{
    QTemporaryDir dir;
    UploadArea area(dir.path());
    const QString id = QStringLiteral("abc");
    const QString name = QStringLiteral("f");
    QCOMPARE(area.writeAt(id, name, 0, 0, "recorded").size, 8);
    QCOMPARE(area.writeAt(id, name, 8, 8, "+lost in a crash").size, 24); // never recorded
    QCOMPARE(area.writeAt(id, name, 8, 8, "+next").size, 13);
    QFile file(area.filePath(id, name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("recorded+next"));
    QCOMPARE(area.writeAt(id, name, 13, 13, "+late").size, 18); // never recorded
    QString error;
    QVERIFY(area.settle(id, { { name, 13 } }, &error));
    QCOMPARE(file.size(), 13);
    QVERIFY(!area.settle(id, { { name, 14 } }, &error));
    QVERIFY(error.contains(QStringLiteral("fewer bytes")));
}

void TestServiceCore::boundedInflate_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("accepted");
    const QByteArray text = QByteArray("a shrinking text ").repeated(100);
    QTest::newRow("exactly at the limit") << deflated(text) << text.size() << true;
    QTest::newRow("one byte over the limit") << deflated(text) << text.size() - 1 << false;
    QTest::newRow("cut off") << deflated(text).chopped(4) << text.size() << false;
    QTest::newRow("trailing bytes") << deflated(text) + "x" << text.size() << false;
    QTest::newRow("not a zlib stream") << text << text.size() << false;
    QTest::newRow("empty") << QByteArray() << qsizetype(100) << false;
    QTest::newRow("bomb") << deflated(QByteArray(64 * 1024 * 1024, '\0')) << qsizetype(1024 * 1024) << false;
}

void TestServiceCore::boundedInflate()
{
    QFETCH(QByteArray, data);
    QFETCH(qsizetype, limit);
    QFETCH(bool, accepted);
    const std::optional<QByteArray> out = BoundedInflate::inflate(data, limit);
    QCOMPARE(out.has_value(), accepted);
    if (out)
        QCOMPARE(out->size(), limit);
}

void TestServiceCore::requestReferencesResolved()
{
    const QByteArray body
        = "<?xml version='1.0'?><E:Envelope xmlns:E='http://schemas.xmlsoap.org/soap/envelope/' "
          "xmlns:enc='http://schemas.xmlsoap.org/soap/encoding/'><E:Body>"
          "<p:UploadMultipleFiles xmlns:p='urn:PavoNS'><Token>t</Token><FileNames href='#id1'/>"
          "<FileSizes href='#id2'/></p:UploadMultipleFiles>"
          "<enc:Array id='id2' enc:arrayType='xsd:int[2]'><Item>5</Item><Item>-5</Item></enc:Array>"
          "<enc:Array id='id1' enc:arrayType='xsd:string[1]'><Item>a &amp; &lt;b&gt;</Item></enc:Array>"
          "</E:Body></E:Envelope>";
    SoapRequest request;
    QVERIFY2(request.parse(body), qPrintable(request.error()));
    QCOMPARE(request.operation(), QStringLiteral("UploadMultipleFiles"));
    QCOMPARE(request.parameters().size(), 3);
    QCOMPARE(request.items(QStringLiteral("FileNames")), QStringList { QStringLiteral("a & <b>") });
    QCOMPARE(request.items(QStringLiteral("FileSizes")), (QStringList { QStringLiteral("5"), QStringLiteral("-5") }));
    QVERIFY(request.parameters().at(1).isReference);
    QCOMPARE(request.text(QStringLiteral("Token")), QStringLiteral("t"));
}

void TestServiceCore::binaryParameterAcceptsFoldedBase64()
{
    const QByteArray data(200, '\x07');
    QByteArray folded = data.toBase64();
    folded.insert(76, "\r\n").insert(20, ' ');
    const QByteArray body = "<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body>"
                            "<m:UploadEnd xmlns:m='urn:PavoNS'><DocInfo>"
        + folded + "</DocInfo><Bad>@@@</Bad></m:UploadEnd></s:Body></s:Envelope>";
    SoapRequest request;
    QVERIFY(request.parse(body));
    QCOMPARE(request.binary(QStringLiteral("DocInfo")), std::optional<QByteArray>(data));
    QVERIFY(!request.binary(QStringLiteral("Bad")));
}

void TestServiceCore::soapAction_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("matches");
    QTest::newRow("quoted") << QByteArray("\"urn:PavoNS.Login\"") << true;
    QTest::newRow("plain") << QByteArray("urn:PavoNS.Login") << true;
    QTest::newRow("blanks around") << QByteArray("  \"urn:PavoNS.Login\" ") << true;
    QTest::newRow("other operation") << QByteArray("urn:PavoNS.GetMembers") << false;
    QTest::newRow("no namespace") << QByteArray("Login") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("one quote") << QByteArray("\"urn:PavoNS.Login") << false;
}

void TestServiceCore::soapAction()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, matches);
    QCOMPARE(SoapRequest::actionMatches(header, QStringLiteral("Login")), matches);
}

void TestServiceCore::kinList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two") << QStringLiteral("Ann=http://a/;Bob=http://b/?x=1") << true
                         << QStringList { QStringLiteral("Ann"), QStringLiteral("Bob") };
    QTest::newRow("empty") << QString() << true << QStringList();
    QTest::newRow("trailing separator") << QStringLiteral("Ann=http://a/;") << true
                                        << QStringList { QStringLiteral("Ann") };
    QTest::newRow("no address") << QStringLiteral("Ann") << false << QStringList();
}

void TestServiceCore::kinList()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QStringList, names);
    const std::optional<QList<ProfileEntry>> entries = AdminCommand::parseKinList(text);
    QCOMPARE(entries.has_value(), valid);
    if (!entries)
        return;
    QStringList got;
    for (const ProfileEntry& entry : *entries)
        got.append(entry.name);
    QCOMPARE(got, names);
}

void TestServiceCore::cleanMembers_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("kept");
    const QString owner = QStringLiteral("owner@x.org");
    QTest::newRow("trimmed and unique") << QStringList { QStringLiteral(" a@x.org "), QStringLiteral("A@X.org"),
        QStringLiteral("b@x.org") } << QStringList { QStringLiteral("a@x.org"), QStringLiteral("b@x.org") };
    QTest::newRow("never the owner") << QStringList { QStringLiteral("OWNER@x.org"), QStringLiteral("c@x.org") }
                                     << QStringList { QStringLiteral("c@x.org") };
    QTest::newRow("blanks dropped") << QStringList { QString(), QStringLiteral("  ") } << QStringList();
}

void TestServiceCore::cleanMembers()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, kept);
    QCOMPARE(FolderOperations::cleanMembers(given, QStringLiteral("owner@x.org")), kept);
}

void TestServiceCore::documentRecord_data()
{
    QTest::addColumn<QByteArray>("docInfo");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("notify");
    QTest::newRow("full") << QByteArray(
        "<?xml version='1.0' encoding='utf-8'?><document n=\"N &amp; M\" t=\"a b\" w=\" 640px\" "
        "h=\"480\" nm=\"0\" mi=\"1\"><c>d</c><s>http://x/</s></document>")
                                 .toBase64()
                          << true << QStringLiteral("N & M") << 640 << 0;
    QTest::newRow("defaults") << QByteArray("<document/>").toBase64() << true << QString() << 0 << 1;
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF<document n=\"Zo\xC3\xAB\"/>").toBase64() << true << QStringLiteral("Zoë") << 0 << 1;
    QTest::newRow("other element") << QByteArray("<f n=\"x\"/>").toBase64() << false << QString() << 0 << 1;
    QTest::newRow("not XML") << QByteArray("document").toBase64() << false << QString() << 0 << 1;
    QTest::newRow("empty") << QByteArray() << false << QString() << 0 << 1;
    QTest::newRow("not Base64") << QByteArray("<document/>") << false << QString() << 0 << 1;
    QTest::newRow("entity declarations")
        << QByteArray("<!DOCTYPE document [<!ENTITY x \"y\">]><document n=\"&x;\"/>").toBase64() << false << QString()
        << 0 << 1;
}

void TestServiceCore::documentRecord()
{
    QFETCH(QByteArray, docInfo);
    QFETCH(bool, valid);
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, notify);
    SoapRequest request;
    QVERIFY(request.parse(uploadEndRequest(docInfo)));
    const std::optional<DocumentRecord> record = request.record<DocumentRecord>(QStringLiteral("DocInfo"));
    QCOMPARE(record.has_value(), valid);
    if (!record)
        return;
    QCOMPARE(record->name, name);
    QCOMPARE(record->width, width);
    QCOMPARE(record->notifyMembers, notify);
}

void TestServiceCore::folderAttributesInOrder()
{
    Folder shared;
    shared.uuid = QStringLiteral("u-1");
    shared.name = QStringLiteral("N");
    shared.description = QStringLiteral("D");
    shared.ownerId = 2;
    shared.ownerEmail = QStringLiteral("o@x.org");
    shared.webName = QStringLiteral("w");
    shared.tags = QStringLiteral("t1");
    shared.memberCount = 3;
    Folder mine;
    mine.uuid = QStringLiteral("u-2");
    mine.name = QStringLiteral("M");
    mine.ownerId = 1;
    mine.ownerEmail = QStringLiteral("me@x.org");
    LoginContent content;
    content.token = QStringLiteral("T");
    content.folders = QList<Folder> { shared, mine };
    content.viewerId = 1;
    const QString text = AnswerWriter::login(content);
    QVERIFY2(text.contains(QStringLiteral("<Folders><f n=\"N\" Desc=\"D\" e=\"o@x.org\" u=\"u-1\" m=\"3\" w=\"w\">"
                                          "<info t=\"t1\"/>\n</f>\n<f n=\"M\" u=\"u-2\" my=\"1\"><info/>\n</f>\n"
                                          "</Folders>")),
        qPrintable(text));
}

// The accounts' database is the owner's alone, also in a data folder that others may enter and
// when an earlier run left it readable.
void TestServiceCore::databaseIsPrivate_data()
{
    QTest::addColumn<int>("existingMode"); // 0: no file yet
    QTest::newRow("new database") << 0;
    QTest::newRow("readable database left behind") << 0644;
}

void TestServiceCore::databaseIsPrivate()
{
    QFETCH(int, existingMode);
    QTemporaryDir folder;
    QVERIFY(QFile::setPermissions(folder.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther));
    const QString path = folder.filePath(QStringLiteral("service.db"));
    if (existingMode != 0) {
        ServiceDatabase earlier(path);
        QString error;
        QVERIFY2(earlier.open(&error), qPrintable(error));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)), 0);
    }
    ServiceDatabase database(path);
    QString error;
    QVERIFY2(database.open(&error), qPrintable(error));
    struct stat info { };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

QTEST_GUILESS_MAIN(TestServiceCore)
#include "tst_servicecore.moc"
