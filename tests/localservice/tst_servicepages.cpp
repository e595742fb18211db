// The local service's web pages and file downloads, and who may see them.
#include "localserviceprocess.h"
#include "servicetestclient.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

const QString ann = QStringLiteral("ann@example.org");
const QString bob = QStringLiteral("bob@example.org");
const QString dave = QStringLiteral("dave@example.org");
const QString password = QStringLiteral("secret");

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int round = 0; round < 3; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
    }
    return bytes;
}

} // namespace

class TestServicePages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void folderPageListsDocuments();
    void downloadsReturnStoredBytes_data();
    void downloadsReturnStoredBytes();
    void privateFolderNeedsOwnerOrMember_data();
    void privateFolderNeedsOwnerOrMember();
    void unknownThingsAreNotFound_data();
    void unknownThingsAreNotFound();
    void servicePagesAnswer_data();
    void servicePagesAnswer();
    void tagPageShowsOnlyVisibleDocuments();
    void textsAreEscaped();

private:
    // Uploads one document with a main file, a thumbnail and a resource; its id on the folder page.
    QString uploadDocument(const QString& folder, const QString& docXml);
    QString documentId(const QString& folder, const QString& token);

    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<ServiceTestClient> m_client;
    QString m_annToken;
    QString m_bobToken;
    QString m_daveToken;
    QString m_publicFolder;
    QString m_privateFolder;
    QString m_publicDocument;
    QString m_privateDocument;
};

void TestServicePages::initTestCase()
{
    m_service = std::make_unique<LocalServiceProcess>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->startError()));
    for (const QString& email : { ann, bob, dave })
        QVERIFY(m_service->addUser(email, password));
    m_client = std::make_unique<ServiceTestClient>(m_service->baseAddress());
    m_annToken = m_client->login(ann, password);
    m_bobToken = m_client->login(bob, password);
    m_daveToken = m_client->login(dave, password);
    m_publicFolder
        = m_client->createFolder(m_annToken, QStringLiteral("Public pictures"), QStringLiteral("ann-pictures"));
    m_privateFolder = m_client->createFolder(m_annToken, QStringLiteral("Private pictures"));
    QCOMPARE(
        ServiceTestClient::resultText(m_client->setMembers(m_annToken, m_privateFolder, { bob })), QStringLiteral("1"));
    m_publicDocument = uploadDocument(m_publicFolder,
        QStringLiteral(
            "<document n=\"Beach\" t=\"sea, sun\"><c>At the beach</c><s>http://example.org/b</s></document>"));
    m_privateDocument = uploadDocument(m_privateFolder, QStringLiteral("<document n=\"Garden\" t=\"sun green\"/>"));
    QVERIFY(!m_publicDocument.isEmpty());
    QVERIFY(!m_privateDocument.isEmpty());
}

QString TestServicePages::uploadDocument(const QString& folder, const QString& docXml)
{
    const QString id = m_client->uploadStart(m_annToken, folder, QStringLiteral("doc"), QStringLiteral("photo.jpg"));
    const QByteArray bytes = allByteValues();
    if (!m_client->uploadChunk(id, m_annToken, "photo.jpg", bytes.left(300)).hasHeader("QZ-Result")
        || !m_client->uploadChunk(id, m_annToken, "photo.jpg", bytes.mid(300)).hasHeader("QZ-Result")
        || !m_client->uploadChunk(id, m_annToken, "photo.jpg.qz_thumb", "thumb-bytes").hasHeader("QZ-Result")
        || !m_client->uploadChunk(id, m_annToken, "photo_files/notes é.txt", "notes").hasHeader("QZ-Result")
        || m_client->uploadEnd(m_annToken, id, docXml).status != 200)
        return {};
    return documentId(folder, m_annToken);
}

QString TestServicePages::documentId(const QString& folder, const QString& token)
{
    const QByteArray page = m_client->get(QStringLiteral("webfolder/%1/?token=%2&refresh=1").arg(folder, token)).body;
    static const QRegularExpression fileLink(QStringLiteral("/files/(\\d+)/photo\\.jpg"));
    return fileLink.match(QString::fromUtf8(page)).captured(1);
}

void TestServicePages::folderPageListsDocuments()
{
    // A public folder needs no token; its web name reaches it too.
    for (const QString& id : { m_publicFolder, QStringLiteral("ann-pictures") }) {
        const HttpResult result = m_client->get(QStringLiteral("webfolder/%1/").arg(id));
        QCOMPARE(result.status, 200L);
        const QString page = QString::fromUtf8(result.body);
        QVERIFY(page.contains(QStringLiteral("Public pictures")));
        QVERIFY(page.contains(QStringLiteral("Beach")));
        QVERIFY(page.contains(QStringLiteral("At the beach")));
        QVERIFY(page.contains(QStringLiteral(">sea</a>")));
        QVERIFY(page.contains(QStringLiteral(">sun</a>")));
        QVERIFY(page.contains(QStringLiteral("<img src=\"/files/%1/photo.jpg.qz_thumb\"").arg(m_publicDocument)));
        QVERIFY(
            page.contains(QStringLiteral("href=\"/files/%1/photo_files/notes%20%C3%A9.txt\"").arg(m_publicDocument)));
        QVERIFY(page.contains(QStringLiteral("href=\"http://example.org/b\"")));
    }
}

void TestServicePages::downloadsReturnStoredBytes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("main file") << QStringLiteral("photo.jpg") << allByteValues();
    QTest::newRow("thumbnail") << QStringLiteral("photo.jpg.qz_thumb") << QByteArray("thumb-bytes");
    QTest::newRow("resource") << QStringLiteral("photo_files/notes%20%C3%A9.txt") << QByteArray("notes");
}

void TestServicePages::downloadsReturnStoredBytes()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);
    const HttpResult result = m_client->get(QStringLiteral("files/%1/%2").arg(m_publicDocument, path));
    QCOMPARE(result.status, 200L);
    QCOMPARE(result.body, expected);
}

void TestServicePages::privateFolderNeedsOwnerOrMember_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<long>("status");
    QTest::newRow("no token") << QString() << 403L;
    QTest::newRow("bogus token") << QStringLiteral("bogus") << 403L;
    QTest::newRow("stranger") << dave << 403L;
    QTest::newRow("member") << bob << 200L;
    QTest::newRow("owner") << ann << 200L;
}

void TestServicePages::privateFolderNeedsOwnerOrMember()
{
    QFETCH(QString, who);
    QFETCH(long, status);
    const QString token = who == ann ? m_annToken : who == bob ? m_bobToken : who == dave ? m_daveToken : who;
    const HttpResult page
        = m_client->get(QStringLiteral("webfolder/%1/?token=%2&refresh=1").arg(m_privateFolder, token));
    QCOMPARE(page.status, status);
    QCOMPARE(page.body.contains("Garden"), status == 200);
    const HttpResult file = m_client->get(QStringLiteral("files/%1/photo.jpg?token=%2").arg(m_privateDocument, token));
    QCOMPARE(file.status, status);
    QCOMPARE(file.body == allByteValues(), status == 200);
    const HttpResult slideshow = m_client->get(
        QStringLiteral("/SlideShowEditorAction.qz?action=init&folderUUID=%1&token=%2").arg(m_privateFolder, token));
    QCOMPARE(slideshow.status, status);
}

void TestServicePages::unknownThingsAreNotFound_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("folder") << QStringLiteral("webfolder/no-such-folder/");
    QTest::newRow("document") << QStringLiteral("files/999999/photo.jpg");
    QTest::newRow("file of a document") << QStringLiteral("files/%1/other.jpg");
    QTest::newRow("file outside the upload") << QStringLiteral("files/%1/..%2F..%2Fservice.db");
    QTest::newRow("help page") << QStringLiteral("help/nothing.jsp");
    QTest::newRow("address") << QStringLiteral("nowhere");
}

void TestServicePages::unknownThingsAreNotFound()
{
    QFETCH(QString, path);
    const HttpResult result = m_client->get(path.contains(u'%') ? path.arg(m_publicDocument) : path);
    QCOMPARE(result.status, 404L);
    QVERIFY(result.body.contains("<html"));
}

void TestServicePages::servicePagesAnswer_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("my vistrel, signed in")
        << QStringLiteral("SignInAction.qz?action=checksign&token=") + m_annToken << QStringLiteral("Private pictures");
    QTest::newRow("my vistrel, signed out")
        << QStringLiteral("SignInAction.qz?action=checksign") << QStringLiteral("not signed in");
    QTest::newRow("new account") << QStringLiteral("NewAccountAction.qz?action=init&source=client")
                                 << QStringLiteral("--add-user");
    QTest::newRow("forgotten password") << QStringLiteral("forgotpassword/") << QStringLiteral("password");
    QTest::newRow("help") << QStringLiteral("help/pageVoice.jsp") << QStringLiteral("voice");
    QTest::newRow("tags") << QStringLiteral("_t_/?source=client") << QStringLiteral("sea");
    QTest::newRow("profile") << QStringLiteral("socialkin/?token=%1&source=client").arg(m_annToken)
                             << QStringLiteral("Popular");
    QTest::newRow("slideshow") << QStringLiteral("/SlideShowEditorAction.qz?action=init&folderUUID=") + m_publicFolder
                               << QStringLiteral("Beach");
    QTest::newRow("video recorder") << QStringLiteral("download/video.jsp?wmp=1") << QStringLiteral("recorder");
}

void TestServicePages::servicePagesAnswer()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const HttpResult result = m_client->get(path);
    QCOMPARE(result.status, 200L);
    QVERIFY(result.headers.toLower().contains("content-type: text/html; charset=utf-8"));
    QVERIFY2(QString::fromUtf8(result.body).contains(expected), result.body.constData());
}

void TestServicePages::tagPageShowsOnlyVisibleDocuments()
{
    const QByteArray anonymous = m_client->get(QStringLiteral("_t_/sun/?source=client")).body;
    QVERIFY(anonymous.contains("Beach"));
    QVERIFY(!anonymous.contains("Garden"));
    const QByteArray member = m_client->get(QStringLiteral("_t_/SUN/?token=%1&source=client").arg(m_bobToken)).body;
    QVERIFY(member.contains("Beach"));
    QVERIFY(member.contains("Garden"));
    const QByteArray both = m_client->get(QStringLiteral("_t_/sun%20sea/?token=%1&source=client").arg(m_bobToken)).body;
    QVERIFY(both.contains("Beach"));
    QVERIFY(!both.contains("Garden"));
}

void TestServicePages::textsAreEscaped()
{
    const QString folder = m_client->createFolder(m_annToken, QStringLiteral("<b>Bold</b>"), QStringLiteral("escaped"));
    const QString id = m_client->uploadStart(m_annToken, folder, QStringLiteral("d"), QStringLiteral("x.txt"));
    QCOMPARE(m_client
                 ->uploadEnd(m_annToken, id,
                     QStringLiteral("<document n=\"&lt;script&gt;alert(1)&lt;/script&gt;\" t=\"&quot;q\">"
                                    "<s>javascript:alert(2)</s></document>"))
                 .status,
        200L);
    const QByteArray page = m_client->get(QStringLiteral("webfolder/escaped/")).body;
    QVERIFY(page.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    QVERIFY(!page.contains("<script>"));
    QVERIFY(page.contains("&lt;b&gt;Bold&lt;/b&gt;"));
    QVERIFY(!page.contains("href=\"javascript:"));
    QVERIFY(page.contains("&quot;q"));
}

QTEST_GUILESS_MAIN(TestServicePages)
#include "tst_servicepages.moc"
