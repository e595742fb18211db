// Uploads into the local service: the chunk end point, batched small files, cancel and end.
#include "localserviceprocess.h"
#include "servicetestclient.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <memory>

namespace {

const QString ann = QStringLiteral("ann@example.org");
const QString bob = QStringLiteral("bob@example.org");
const QString password = QStringLiteral("secret");

SoapParam p(const char* name, const QString& value) { return { QString::fromLatin1(name), value }; }
SoapParam ref(const char* name, const char* id) { return { QString::fromLatin1(name), QString::fromLatin1(id), true }; }

QByteArray sampleBytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) % 251);
    return bytes;
}

} // namespace

class TestServiceUploads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void chunksAppendInOrder();
    void damagedCompressedChunkRefused();
    void destinationEscapesRefused_data();
    void destinationEscapesRefused();
    void rawDestinationRefused_data();
    void rawDestinationRefused();
    void announcedSizeBoundsTheUpload();
    void chunkOffsets_data();
    void chunkOffsets();
    void chunkNeedsOwnersToken_data();
    void chunkNeedsOwnersToken();
    void documentVisibleOnlyAfterUploadEnd();
    void malformedDocInfoShowsNothing();
    void uploadCancelDiscards();
    void uploadMultipleFiles_data();
    void uploadMultipleFiles();
    void uploadLinkStoresAddress();

private:
    QString filePath(const QString& uploadId, const QString& destination) const;
    QStringList dataFiles() const;
    QByteArray folderPage(const QString& folder) const;
    HttpResult multipleFiles(const QString& uploadId, const QStringList& names, const QList<qint64>& sizes,
        const QByteArray& data, bool compressed) const;

    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<ServiceTestClient> m_client;
    QString m_token;
    QString m_folder;
};

void TestServiceUploads::initTestCase()
{
    m_service = std::make_unique<LocalServiceProcess>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->startError()));
    QVERIFY(m_service->addUser(ann, password));
    QVERIFY(m_service->addUser(bob, password));
    m_client = std::make_unique<ServiceTestClient>(m_service->baseAddress());
    m_token = m_client->login(ann, password);
    m_folder = m_client->createFolder(m_token, QStringLiteral("Uploads"));
    QVERIFY(!m_folder.isEmpty());
}

QString TestServiceUploads::filePath(const QString& uploadId, const QString& destination) const
{
    return m_service->dataDir() + QStringLiteral("/uploads/") + uploadId + u'/' + destination;
}

QStringList TestServiceUploads::dataFiles() const
{
    QStringList files;
    QDirIterator it(m_service->dataDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // The database's own files change with every request; only stored files matter here.
    files.removeIf([](const QString& f) { return f.contains(QStringLiteral("service.db")); });
    files.sort();
    return files;
}

QByteArray TestServiceUploads::folderPage(const QString& folder) const
{
    return m_client->get(QStringLiteral("webfolder/%1/?token=%2&refresh=1").arg(folder, m_token)).body;
}

HttpResult TestServiceUploads::multipleFiles(const QString& uploadId, const QStringList& names,
    const QList<qint64>& sizes, const QByteArray& data, bool compressed) const
{
    return m_client->soap(QStringLiteral("UploadMultipleFiles"),
        { p("Token", m_token), p("UploadID", uploadId), ref("FileNames", "#id1"), ref("FileSizes", "#id2"),
            p("FileData", ServiceTestClient::base64(data)),
            p("Compressed", compressed ? QStringLiteral("1") : QStringLiteral("0")), p("ExtraInfo", {}) },
        ServiceTestClient::stringArray(1, names) + ServiceTestClient::intArray(2, sizes));
}

void TestServiceUploads::chunksAppendInOrder()
{
    const QString id = m_client->uploadStart(m_token, m_folder, QStringLiteral("Page"), QStringLiteral("page.htm"));
    const QByteArray first = sampleBytes(90000, 1);
    const QByteArray second = QByteArray(90000, 'z'); // shrinks: sent compressed
    const QByteArray third = sampleBytes(7, 3);
    const QList<QPair<QByteArray, bool>> chunks { { first, false }, { second, true }, { third, false } };
    for (const auto& [bytes, compressed] : chunks) {
        const HttpResult result = m_client->uploadChunk(id, m_token, "page.htm", bytes, compressed);
        QCOMPARE(result.status, 200L);
        QVERIFY(result.hasHeader("QZ-Result"));
    }
    const QByteArray picture = sampleBytes(1000, 9);
    QVERIFY(m_client->uploadChunk(id, m_token, "page_files/pic.png", picture).hasHeader("QZ-Result"));

    QFile stored(filePath(id, QStringLiteral("page.htm")));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), first + second + third);
    QFile storedPicture(filePath(id, QStringLiteral("page_files/pic.png")));
    QVERIFY(storedPicture.open(QIODevice::ReadOnly));
    QCOMPARE(storedPicture.readAll(), picture);
}

void TestServiceUploads::damagedCompressedChunkRefused()
{
    const QString id = m_client->uploadStart(m_token, m_folder, QStringLiteral("Damaged"), QStringLiteral("d.bin"));
    QByteArray compressed = ServiceTestClient::zlibCompress(QByteArray(5000, 'a'));
    compressed.chop(3);
    const HttpResult result = m_client->post(QStringLiteral("upload/") + id, compressed,
        { "QZ-Token: " + m_token.toUtf8(), "QZ-Destination: d.bin", "QZ-Compressed: 1" });
    QCOMPARE(result.status, 400L);
    QVERIFY(!result.hasHeader("QZ-Result"));
    QVERIFY(!QFile::exists(filePath(id, QStringLiteral("d.bin"))));
}

void TestServiceUploads::destinationEscapesRefused_data()
{
    QTest::addColumn<QByteArray>("destination");
    QTest::newRow("parent") << QByteArray("../escaped.txt");
    QTest::newRow("parent deeper") << QByteArray("page_files/../../escaped.txt");
    QTest::newRow("absolute") << QByteArray("/tmp/escaped.txt");
    QTest::newRow("current folder") << QByteArray("./escaped.txt");
    QTest::newRow("empty component") << QByteArray("page_files//escaped.txt");
    QTest::newRow("trailing slash") << QByteArray("page_files/");
    QTest::newRow("backslash") << QByteArray("..\\escaped.txt");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not UTF-8") << QByteArray("bad\xff\xfe.txt");
}

void TestServiceUploads::destinationEscapesRefused()
{
    QFETCH(QByteArray, destination);
    const QString id = m_client->uploadStart(m_token, m_folder, QStringLiteral("Escape"), QStringLiteral("e.txt"));
    const QStringList before = dataFiles();
    const HttpResult result = m_client->uploadChunk(id, m_token, destination, "payload");
    QVERIFY2(result.status >= 400 && result.status < 500, qPrintable(QString::number(result.status)));
    QVERIFY(!result.hasHeader("QZ-Result"));
    QVERIFY(!result.body.isEmpty());
    QCOMPARE(dataFiles(), before);
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/escaped.txt")));
}

// Header bytes as they arrive on the wire: a NUL must not cut the name short (and so append to another
// file), a control character must not become part of a stored name, a name too long for the disk is the
// sender's fault.
void TestServiceUploads::rawDestinationRefused_data()
{
    QTest::addColumn<QByteArray>("destination");
    QTest::addColumn<QString>("reason");
    const QString control = QStringLiteral("control character");
    QTest::newRow("NUL after an existing name") << QByteArray("first.txt\0evil", 14) << control;
    QTest::newRow("NUL alone") << QByteArray("\0", 1) << control;
    QTest::newRow("carriage return") << QByteArray("cr\r.txt") << control;
    QTest::newRow("tab inside") << QByteArray("tab\there.txt") << control;
    QTest::newRow("other control byte") << QByteArray("bell\x07.txt") << control;
    QTest::newRow("delete") << QByteArray("del\x7f.txt") << control;
    QTest::newRow("C1 control as UTF-8") << QByteArray("next\xc2\x85line.txt") << control;
    QTest::newRow("deep path") << (QByteArray(200, 'y') + '/').repeated(30) + "z" << QStringLiteral("longer than");
    QTest::newRow("long component") << QByteArray(300, 'x') << QStringLiteral("longer than 255");
}

void TestServiceUploads::rawDestinationRefused()
{
    QFETCH(QByteArray, destination);
    QFETCH(QString, reason);
    const QString id = m_client->uploadStart(m_token, m_folder, QStringLiteral("Raw"), QStringLiteral("first.txt"));
    QVERIFY(m_client->uploadChunk(id, m_token, "first.txt", "first").hasHeader("QZ-Result"));
    const QStringList before = dataFiles();
    const HttpResult result = m_client->rawPost(QStringLiteral("upload/") + id,
        "QZ-Token: " + m_token.toUtf8() + "\r\nQZ-Destination: " + destination + "\r\n", "payload");
    QVERIFY(result.transportOk);
    QCOMPARE(result.status, 400L);
    QVERIFY(!result.hasHeader("QZ-Result"));
    QVERIFY2(QString::fromUtf8(result.body).contains(reason), result.body.constData());
    QCOMPARE(dataFiles(), before);
    QFile first(filePath(id, QStringLiteral("first.txt")));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), QByteArray("first"));
}

// UploadStart announces the size of all the upload's files together; nothing may store more.
void TestServiceUploads::announcedSizeBoundsTheUpload()
{
    const QString id
        = m_client->uploadStart(m_token, m_folder, QStringLiteral("Bounded"), QStringLiteral("main.bin"), 10);
    QVERIFY(m_client->uploadChunk(id, m_token, "main.bin", "123456").hasHeader("QZ-Result"));
    const HttpResult tooMuch = m_client->uploadChunk(id, m_token, "main.bin", "78901");
    QCOMPARE(tooMuch.status, 413L);
    QVERIFY(!tooMuch.hasHeader("QZ-Result"));
    QVERIFY2(tooMuch.body.contains("announced"), tooMuch.body.constData());
    const HttpResult compressed = m_client->uploadChunk(id, m_token, "side.bin", QByteArray(5000, 'a'), true);
    QCOMPARE(compressed.status, 413L);
    const HttpResult batch = multipleFiles(id, { QStringLiteral("main.qz_thumb") }, { 5 }, "thumb", false);
    QVERIFY2(ServiceTestClient::faultString(batch).contains(QStringLiteral("announced")), batch.body.constData());
    // Exactly the announced size fits, a batch that replaces a file counts only its new size.
    QCOMPARE(multipleFiles(id, { QStringLiteral("main.qz_thumb") }, { 4 }, "thum", false).status, 200L);
    QCOMPARE(multipleFiles(id, { QStringLiteral("main.qz_thumb") }, { 3 }, "thu", false).status, 200L);
    QVERIFY(m_client->uploadChunk(id, m_token, "main.bin", "7").hasHeader("QZ-Result"));
    QCOMPARE(m_client->uploadChunk(id, m_token, "main.bin", "8").status, 413L);
    QCOMPARE(m_client->uploadEnd(m_token, id, QStringLiteral("<document n=\"Bounded\"/>")).status, 200L);
    QFile stored(filePath(id, QStringLiteral("main.bin")));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), QByteArray("1234567"));
}

// With "QZ-Offset" a chunk goes where it belongs: a repeat stores nothing new, a gap or other bytes at
// a stored place are refused; without the header chunks are appended as before.
void TestServiceUploads::chunkOffsets_data()
{
    QTest::addColumn<QList<qint64>>("offsets"); // -1: no header
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QList<long>>("statuses");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("in order") << QList<qint64> { 0, 3 } << QByteArrayList { "abc", "def" } << QList<long> { 200, 200 }
                              << QByteArray("abcdef");
    QTest::newRow("last chunk repeated") << QList<qint64> { 0, 3, 3 } << QByteArrayList { "abc", "def", "def" }
                                         << QList<long> { 200, 200, 200 } << QByteArray("abcdef");
    QTest::newRow("earlier chunk repeated") << QList<qint64> { 0, 3, 0 } << QByteArrayList { "abc", "def", "abc" }
                                            << QList<long> { 200, 200, 200 } << QByteArray("abcdef");
    QTest::newRow("overlap that extends")
        << QList<qint64> { 0, 2 } << QByteArrayList { "abc", "cde" } << QList<long> { 200, 200 } << QByteArray("abcde");
    QTest::newRow("gap") << QList<qint64> { 0, 4 } << QByteArrayList { "abc", "e" } << QList<long> { 200, 409 }
                         << QByteArray("abc");
    QTest::newRow("other bytes at a stored place")
        << QList<qint64> { 0, 1 } << QByteArrayList { "abc", "xy" } << QList<long> { 200, 409 } << QByteArray("abc");
    QTest::newRow("no header appends") << QList<qint64> { -1, -1 } << QByteArrayList { "abc", "abc" }
                                       << QList<long> { 200, 200 } << QByteArray("abcabc");
}

void TestServiceUploads::chunkOffsets()
{
    QFETCH(QList<qint64>, offsets);
    QFETCH(QByteArrayList, chunks);
    QFETCH(QList<long>, statuses);
    QFETCH(QByteArray, stored);
    const QString id = m_client->uploadStart(m_token, m_folder, QStringLiteral("Offsets"), QStringLiteral("o.bin"));
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        const HttpResult result = m_client->uploadChunk(id, m_token, "o.bin", chunks[i], false, offsets[i]);
        QCOMPARE(result.status, statuses[i]);
        QCOMPARE(result.hasHeader("QZ-Result"), statuses[i] == 200);
    }
    const HttpResult badOffset = m_client->post(QStringLiteral("upload/") + id, "z",
        { "QZ-Token: " + m_token.toUtf8(), "QZ-Destination: o.bin", "QZ-Offset: 1x" });
    QCOMPARE(badOffset.status, 400L);
    QFile file(filePath(id, QStringLiteral("o.bin")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored);
}

void TestServiceUploads::chunkNeedsOwnersToken_data()
{
    QTest::addColumn<QString>("who"); // "none", "bogus", "other"
    QTest::addColumn<bool>("unknownUpload");
    QTest::newRow("no token") << QStringLiteral("none") << false;
    QTest::newRow("bogus token") << QStringLiteral("bogus") << false;
    QTest::newRow("another user's token") << QStringLiteral("other") << false;
    QTest::newRow("unknown upload") << QStringLiteral("owner") << true;
}

void TestServiceUploads::chunkNeedsOwnersToken()
{
    QFETCH(QString, who);
    QFETCH(bool, unknownUpload);
    const QString id = unknownUpload
        ? QStringLiteral("0123456789abcdef0123456789abcdef")
        : m_client->uploadStart(m_token, m_folder, QStringLiteral("T"), QStringLiteral("t.txt"));
    QString token = m_token;
    if (who == u"none")
        token.clear();
    else if (who == u"bogus")
        token = QStringLiteral("bogus");
    else if (who == u"other")
        token = m_client->login(bob, password);
    const HttpResult result = m_client->uploadChunk(id, token, "t.txt", "data");
    QVERIFY(result.status >= 400 && result.status < 500);
    QVERIFY(!result.hasHeader("QZ-Result"));
    QVERIFY(!QFile::exists(filePath(id, QStringLiteral("t.txt"))));
}

void TestServiceUploads::documentVisibleOnlyAfterUploadEnd()
{
    const QString id
        = m_client->uploadStart(m_token, m_folder, QStringLiteral("Fallback name"), QStringLiteral("v.txt"));
    QVERIFY(m_client->uploadChunk(id, m_token, "v.txt", "visible").hasHeader("QZ-Result"));
    QVERIFY(!folderPage(m_folder).contains("Holiday snaps"));

    const HttpResult end = m_client->uploadEnd(m_token, id,
        QStringLiteral("<document n=\"Holiday snaps\" t=\"sea\" nm=\"1\" mi=\"0\"><c>Described</c></document>"));
    QCOMPARE(end.status, 200L);
    const QByteArray page = folderPage(m_folder);
    QVERIFY(page.contains("Holiday snaps"));
    QVERIFY(page.contains("Described"));

    // The upload is closed now: no more chunks, no second end.
    const HttpResult late = m_client->uploadChunk(id, m_token, "v.txt", "more");
    QCOMPARE(late.status, 409L);
    QVERIFY(!late.hasHeader("QZ-Result"));
    QCOMPARE(m_client->uploadEnd(m_token, id, QStringLiteral("<document/>")).status, 500L);

    // Without a name of its own the document takes the one given at the start.
    const QString second
        = m_client->uploadStart(m_token, m_folder, QStringLiteral("Fallback name"), QStringLiteral("w.txt"));
    QCOMPARE(m_client->uploadEnd(m_token, second, QStringLiteral("<document n=\"\"/>")).status, 200L);
    QVERIFY(folderPage(m_folder).contains("Fallback name"));
}

void TestServiceUploads::malformedDocInfoShowsNothing()
{
    const QString id = m_client->uploadStart(m_token, m_folder, QStringLiteral("Never shown"), QStringLiteral("m.txt"));
    QVERIFY(m_client->uploadChunk(id, m_token, "m.txt", "x").hasHeader("QZ-Result"));
    for (const QString& info :
        { QStringLiteral("<document n=\"Broken"), QStringLiteral("<folder n=\"Wrong kind\"/>") }) {
        const HttpResult end = m_client->uploadEnd(m_token, id, info);
        QCOMPARE(end.status, 500L);
        QVERIFY(ServiceTestClient::faultString(end).contains(QStringLiteral("DocInfo")));
    }
    const HttpResult notBase64 = m_client->soap(QStringLiteral("UploadEnd"),
        { p("Token", m_token), p("UploadID", id), p("DocInfo", QStringLiteral("***")), p("ExtraInfo", {}) });
    QCOMPARE(notBase64.status, 500L);
    QVERIFY(!folderPage(m_folder).contains("Never shown"));
    QVERIFY(!folderPage(m_folder).contains("Broken"));
    // The upload stays open and can still end properly.
    QCOMPARE(m_client->uploadEnd(m_token, id, QStringLiteral("<document n=\"Shown at last\"/>")).status, 200L);
    QVERIFY(folderPage(m_folder).contains("Shown at last"));
}

void TestServiceUploads::uploadCancelDiscards()
{
    const QString id
        = m_client->uploadStart(m_token, m_folder, QStringLiteral("Cancelled doc"), QStringLiteral("c.txt"));
    QVERIFY(m_client->uploadChunk(id, m_token, "c.txt", "gone soon").hasHeader("QZ-Result"));
    QVERIFY(QFile::exists(filePath(id, QStringLiteral("c.txt"))));
    const QString bobToken = m_client->login(bob, password);
    const HttpResult foreign = m_client->soap(
        QStringLiteral("UploadCancel"), { p("Token", bobToken), p("UploadID", id), p("ExtraInfo", {}) });
    QCOMPARE(foreign.status, 500L);
    QVERIFY(QFile::exists(filePath(id, QStringLiteral("c.txt"))));

    const HttpResult cancel = m_client->soap(
        QStringLiteral("UploadCancel"), { p("Token", m_token), p("UploadID", id), p("ExtraInfo", {}) });
    QCOMPARE(cancel.status, 200L);
    QVERIFY(!QFileInfo::exists(m_service->dataDir() + QStringLiteral("/uploads/") + id));
    QVERIFY(!m_client->uploadChunk(id, m_token, "c.txt", "again").hasHeader("QZ-Result"));
    QCOMPARE(m_client->uploadEnd(m_token, id, QStringLiteral("<document n=\"Cancelled doc\"/>")).status, 500L);
    QVERIFY(!folderPage(m_folder).contains("Cancelled doc"));
}

void TestServiceUploads::uploadMultipleFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QString>("faultPart"); // empty: stored
    const QByteArray a = sampleBytes(300, 1);
    const QByteArray b = QByteArray(4000, 'b');
    const QByteArray both = a + b;
    const QStringList names { QStringLiteral("a.bin"), QStringLiteral("page_files/b.txt") };
    QTest::newRow("plain") << names << QList<qint64> { 300, 4000 } << both << false << QString();
    QTest::newRow("compressed") << names << QList<qint64> { 300, 4000 } << ServiceTestClient::zlibCompress(both) << true
                                << QString();
    QTest::newRow("empty file") << QStringList { QStringLiteral("empty.txt") } << QList<qint64> { 0 } << QByteArray()
                                << false << QString();
    QTest::newRow("sizes add up to less")
        << names << QList<qint64> { 300, 3999 } << both << false << QStringLiteral("4300");
    QTest::newRow("sizes add up to more")
        << names << QList<qint64> { 300, 4001 } << both << false << QStringLiteral("4301");
    QTest::newRow("inflates to more") << names << QList<qint64> { 300, 3000 } << ServiceTestClient::zlibCompress(both)
                                      << true << QStringLiteral("3300");
    QTest::newRow("not compressed at all")
        << names << QList<qint64> { 300, 4000 } << both << true << QStringLiteral("inflate");
    QTest::newRow("more names than sizes")
        << names << QList<qint64> { 4300 } << both << false << QStringLiteral("FileSizes");
    QTest::newRow("negative size") << names << QList<qint64> { -1, 4301 } << both << false << QStringLiteral("-1");
    QTest::newRow("name leaves the folder")
        << QStringList { QStringLiteral("a.bin"), QStringLiteral("../b.txt") } << QList<qint64> { 300, 4000 } << both
        << false << QStringLiteral("../b.txt");
    QTest::newRow("name twice") << QStringList { QStringLiteral("a.bin"), QStringLiteral("a.bin") }
                                << QList<qint64> { 300, 4000 } << both << false << QStringLiteral("twice");
}

void TestServiceUploads::uploadMultipleFiles()
{
    QFETCH(QStringList, names);
    QFETCH(QList<qint64>, sizes);
    QFETCH(QByteArray, data);
    QFETCH(bool, compressed);
    QFETCH(QString, faultPart);
    const QString id = m_client->uploadStart(m_token, m_folder, QStringLiteral("Batch"), QStringLiteral("a.bin"));
    const QStringList before = dataFiles();
    const HttpResult result = multipleFiles(id, names, sizes, data, compressed);
    if (!faultPart.isEmpty()) {
        QCOMPARE(result.status, 500L);
        const QString fault = ServiceTestClient::faultString(result);
        QVERIFY2(fault.contains(faultPart), qPrintable(fault));
        QCOMPARE(dataFiles(), before);
        return;
    }
    QCOMPARE(result.status, 200L);
    const QByteArray plain = compressed ? qUncompress(QByteArray(4, '\0') + data) : data;
    qint64 offset = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile stored(filePath(id, names[i]));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), plain.mid(offset, sizes[i]));
        offset += sizes[i];
    }
}

void TestServiceUploads::uploadLinkStoresAddress()
{
    const QString folder = m_client->createFolder(m_token, QStringLiteral("Links"));
    const QString info = ServiceTestClient::base64(
        "<document n=\"A good read\" t=\"news\"><s>https://example.org/article?id=1&amp;x=2</s></document>");
    const HttpResult result = m_client->soap(QStringLiteral("UploadLink"),
        { p("Token", m_token), p("LinkInfo", info), p("FolderUUID", folder), p("ExtraInfo", {}) });
    QCOMPARE(result.status, 200L);
    const QByteArray page = folderPage(folder);
    QVERIFY(page.contains("A good read"));
    QVERIFY(page.contains("href=\"https://example.org/article?id=1&amp;x=2\""));
    const HttpResult noAddress = m_client->soap(QStringLiteral("UploadLink"),
        { p("Token", m_token), p("LinkInfo", ServiceTestClient::base64("<document n=\"x\"/>")), p("FolderUUID", folder),
            p("ExtraInfo", {}) });
    QCOMPARE(noAddress.status, 500L);
}

QTEST_GUILESS_MAIN(TestServiceUploads)
#include "tst_serviceuploads.moc"
