// Faults that tests can ask of the local service, and their absence without --test-faults.
#include "localserviceprocess.h"
#include "servicetestclient.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace {

const QString ann = QStringLiteral("ann@example.org");
const QString password = QStringLiteral("secret");

SoapParam p(const char* name, const QString& value) { return { QString::fromLatin1(name), value }; }

} // namespace

class TestServiceFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void controlsNeedTheOption_data();
    void controlsNeedTheOption();
    void uploadFaults_data();
    void uploadFaults();
    void unknownUploadFaultMode();
    void operationFaultCounted();
    void operationFaultUntilReset();
    void lastRequestIsTheRawBody();

private:
    QString storedChunkFile(const QString& uploadId) const;
    int getMembersFaults(int calls, const QString& text);

    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<LocalServiceProcess> m_plain; // without --test-faults
    std::unique_ptr<ServiceTestClient> m_client;
    QString m_token;
    QString m_folder;
};

void TestServiceFaults::initTestCase()
{
    m_service = std::make_unique<LocalServiceProcess>(QStringList { QStringLiteral("--test-faults") });
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->startError()));
    QVERIFY(m_service->addUser(ann, password));
    m_client = std::make_unique<ServiceTestClient>(m_service->baseAddress());
    m_token = m_client->login(ann, password);
    m_folder = m_client->createFolder(m_token, QStringLiteral("Faults"));
    QVERIFY(!m_folder.isEmpty());
}

void TestServiceFaults::cleanupTestCase()
{
    m_plain.reset();
    m_service.reset();
}

void TestServiceFaults::init() { QCOMPARE(m_client->post(QStringLiteral("_test/reset"), {}).status, 200L); }

QString TestServiceFaults::storedChunkFile(const QString& uploadId) const
{
    return m_service->dataDir() + QStringLiteral("/uploads/") + uploadId + QStringLiteral("/chunk.bin");
}

void TestServiceFaults::controlsNeedTheOption_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("post");
    QTest::newRow("upload faults") << QStringLiteral("_test/upload-faults?mode=close&count=1") << true;
    QTest::newRow("operation fault") << QStringLiteral("_test/operation-fault?op=Login&text=x") << true;
    QTest::newRow("last request") << QStringLiteral("_test/last-request") << false;
    QTest::newRow("reset") << QStringLiteral("_test/reset") << true;
}

void TestServiceFaults::controlsNeedTheOption()
{
    QFETCH(QString, path);
    QFETCH(bool, post);
    if (!m_plain)
        m_plain = std::make_unique<LocalServiceProcess>();
    QVERIFY2(m_plain->isRunning(), qPrintable(m_plain->startError()));
    const ServiceTestClient client(m_plain->baseAddress());
    QCOMPARE((post ? client.post(path, {}) : client.get(path)).status, 404L);
}

void TestServiceFaults::uploadFaults_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<long>("status");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("stored");
    QTest::newRow("no result") << QStringLiteral("noresult") << true << 200L << false << false;
    QTest::newRow("status 500 with result") << QStringLiteral("status500") << true << 500L << true << true;
    QTest::newRow("delayed") << QStringLiteral("delay&ms=50") << true << 200L << true << true;
    QTest::newRow("connection closed") << QStringLiteral("close") << false << 0L << false << false;
}

void TestServiceFaults::uploadFaults()
{
    QFETCH(QString, mode);
    QFETCH(bool, answered);
    QFETCH(long, status);
    QFETCH(bool, result);
    QFETCH(bool, stored);
    const QString id = m_client->uploadStart(m_token, m_folder, QStringLiteral("f"), QStringLiteral("chunk.bin"));
    QCOMPARE(m_client->post(QStringLiteral("_test/upload-faults?mode=%1&count=2").arg(mode), {}).status, 200L);
    for (int i = 0; i < 2; ++i) {
        const HttpResult faulty = m_client->uploadChunk(id, m_token, "chunk.bin", "abc");
        QCOMPARE(faulty.transportOk, answered);
        QCOMPARE(faulty.status, status);
        QCOMPARE(faulty.hasHeader("QZ-Result"), result);
    }
    // The faults are used up: the next chunk is stored as usual.
    const HttpResult normal = m_client->uploadChunk(id, m_token, "chunk.bin", "xyz");
    QCOMPARE(normal.status, 200L);
    QVERIFY(normal.hasHeader("QZ-Result"));
    QFile file(storedChunkFile(id));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored ? QByteArray("abcabcxyz") : QByteArray("xyz"));
}

void TestServiceFaults::unknownUploadFaultMode()
{
    QCOMPARE(m_client->post(QStringLiteral("_test/upload-faults?mode=explode&count=1"), {}).status, 400L);
}

int TestServiceFaults::getMembersFaults(int calls, const QString& text)
{
    int faults = 0;
    for (int i = 0; i < calls; ++i) {
        const HttpResult result = m_client->soap(
            QStringLiteral("GetMembers"), { p("Token", m_token), p("FolderUUID", m_folder), p("ExtraInfo", {}) });
        if (ServiceTestClient::faultString(result) == text)
            ++faults;
    }
    return faults;
}

void TestServiceFaults::operationFaultCounted()
{
    QCOMPARE(
        m_client->post(QStringLiteral("_test/operation-fault?op=GetMembers&text=Service%20busy&count=2"), {}).status,
        200L);
    QVERIFY(!m_client->login(ann, password).isEmpty());
    QCOMPARE(getMembersFaults(4, QStringLiteral("Service busy")), 2);
}

void TestServiceFaults::operationFaultUntilReset()
{
    QCOMPARE(m_client->post(QStringLiteral("_test/operation-fault?op=Login&text=access%20denied"), {}).status, 200L);
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_client->login(ann, password).isEmpty());
    QCOMPARE(m_client->post(QStringLiteral("_test/reset"), {}).status, 200L);
    QVERIFY(!m_client->login(ann, password).isEmpty());
}

void TestServiceFaults::lastRequestIsTheRawBody()
{
    const QByteArray body = ServiceTestClient::envelope(QStringLiteral("GetMembers"),
        { p("Token", m_token), p("FolderUUID", m_folder), p("ExtraInfo", QStringLiteral("<raw & exact>")) });
    m_client->post(QStringLiteral("services/WebCratesWS"), body, { "SOAPAction: urn:PavoNS.GetMembers" });
    QCOMPARE(m_client->get(QStringLiteral("_test/last-request")).body, body);
    QCOMPARE(m_client->post(QStringLiteral("_test/reset"), {}).status, 200L);
    QCOMPARE(m_client->get(QStringLiteral("_test/last-request")).body, QByteArray());
}

QTEST_GUILESS_MAIN(TestServiceFaults)
#include "tst_servicefaults.moc"
