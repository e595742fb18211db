// The local service killed with SIGKILL in the middle of uploads and started again on the same data
// folder, while the agent's own upload code goes on retrying: every document it lists afterwards has
// each of its files whole, with the size the database recorded.
#include "core/folderrecord.h"
#include "localserviceprocess.h"
#include "service/serviceclient.h"
#include "service/sessionstate.h"
#include "service/uploadenvironment.h"
#include "service/uploadjob.h"
#include "service/uploadobserver.h"
#include "service/uploadworker.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace {

const QString ann = QStringLiteral("ann@example.org");
const QString password = QStringLiteral("secret");
constexpr int rounds = 10;

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

QByteArray hash(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Nobody to ask: a chunk the automatic retries could not bring over fails its item.
class QuietObserver : public UploadObserver {
public:
    void statusChanged(const QString&) override { }
    void itemChanged(int, ItemState, const QString&, const QString&) override { }
    void progressChanged(qint64, qint64) override { }
    bool askRetry() override { return false; }
    void finished(bool, bool, const QString&) override { }
};

} // namespace

class TestServiceCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listedFilesSurviveKills();

private:
    UploadEnvironment environment() const;
    bool setFault(const QString& query) const;
    // Destination → recorded size of every file of the folder's listed documents, read from the database.
    QMap<QString, qint64> recordedSizes() const;

    LocalServiceProcess m_service { { QStringLiteral("--test-faults") } };
    SessionState m_session;
    QString m_folder;
    QTemporaryDir m_sources;
};

UploadEnvironment TestServiceCrash::environment() const
{
    // Retries for about ten seconds: long enough for the service to come back.
    return { { m_service.baseAddress() + QStringLiteral("services/WebCratesWS"), {}, {} },
        { m_service.baseAddress() + QStringLiteral("upload/"), {}, {} }, [this] { return m_session.token(); },
        { 200, 50 } };
}

bool TestServiceCrash::setFault(const QString& query) const
{
    httplib::Client client("127.0.0.1", m_service.port());
    const auto reply = client.Post((QStringLiteral("/_test/upload-faults?") + query).toStdString());
    return reply && reply->status == 200;
}

QMap<QString, qint64> TestServiceCrash::recordedSizes() const
{
    QMap<QString, qint64> sizes;
    sqlite3* db = nullptr;
    const QByteArray path = (m_service.dataDir() + QStringLiteral("/service.db")).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db,
            "SELECT f.destination, f.size FROM upload_files f JOIN documents d ON d.upload_id = f.upload_id "
            "JOIN folders o ON o.id = d.folder_id WHERE o.uuid = ?",
            -1, &select, nullptr);
        const QByteArray folder = m_folder.toUtf8();
        sqlite3_bind_text(select, 1, folder.constData(), int(folder.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(select) == SQLITE_ROW) {
            sizes.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))),
                sqlite3_column_int64(select, 1));
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return sizes;
}

void TestServiceCrash::initTestCase()
{
    QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
    QVERIFY(m_service.addUser(ann, password));
    ServiceClient signIn(environment().connection, [] { return QString(); });
    QVERIFY(signIn.login(ann, password, {}, {}));
    m_session.applyRefresh(signIn);
    ServiceClient creator(environment().connection, [this] { return m_session.token(); });
    FolderRecord folder;
    folder.name = QStringLiteral("Crashes");
    QVERIFY(creator.createNewFolder(folder));
    m_folder = folder.uuid;
    QVERIFY(m_sources.isValid());
}

// Even rounds: the service kills itself right after a chunk reached the disk and before it was
// recorded, the narrowest place. Odd rounds: a kill from outside at a moment left to chance.
void TestServiceCrash::listedFilesSurviveKills()
{
    QMap<QString, QByteArray> sources; // destination → bytes
    int uploaded = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString name = QStringLiteral("round%1").arg(round);
        // Four chunks; odd rounds compress well.
        const QByteArray bytes = round % 2 == 0 ? noise(300000 + round, quint32(round))
                                                : QByteArray("crash and carry on ").repeated(16000);
        const QString path = m_sources.filePath(name + QStringLiteral(".bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        sources.insert(name + QStringLiteral("-1.bin"), bytes);

        const bool selfKill = round % 2 == 0;
        if (selfKill)
            QVERIFY(setFault(QStringLiteral("mode=crash&count=1&after=%1").arg(round / 2 % 4)));
        UploadJob job(m_folder, m_session);
        job.addItem(path, QString(), QStringLiteral("<document n=\"%1\" nm=\"0\" mi=\"0\"/>").arg(name), false);
        job.prepare([name] { return name + QStringLiteral("-1"); });
        std::atomic<bool> ok = false;
        std::thread worker([&] {
            QuietObserver observer;
            ok = UploadWorker::runJob(job, observer, environment());
        });
        if (selfKill) {
            QVERIFY(m_service.waitForEnd(30000));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(20, 200)));
            m_service.kill();
        }
        const bool restarted = m_service.restart();
        worker.join();
        QVERIFY2(restarted, qPrintable(m_service.startError()));
        // A crash during a chunk is outlived by the client's retries.
        if (selfKill)
            QVERIFY2(ok, qPrintable(name));
        uploaded += ok ? 1 : 0;
    }
    QVERIFY(uploaded >= rounds / 2);

    const QMap<QString, QByteArray> listed = m_service.folderFiles(m_folder, m_session.token());
    const QMap<QString, qint64> recorded = recordedSizes();
    QVERIFY(listed.size() >= uploaded);
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        QVERIFY2(sources.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(recorded.value(it.key(), -1), qint64(sources[it.key()].size()));
        QCOMPARE(it.value().size(), sources[it.key()].size());
        QVERIFY2(hash(it.value()) == hash(sources[it.key()]), qPrintable(it.key()));
    }
}

QTEST_GUILESS_MAIN(TestServiceCrash)
#include "tst_servicecrash.moc"
