#include "core/folderrecord.h"
#include "localserviceprocess.h"
#include "service/agentstrings.h"
#include "service/sessionstate.h"
#include "service/uploadenvironment.h"
#include "service/uploadjob.h"
#include "service/uploadjobtable.h"
#include "service/uploadobserver.h"
#include "service/uploadworker.h"

#include <QDir>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <httplib.h>
#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString ann = QStringLiteral("ann@example.org");
const QString password = QStringLiteral("s3cret");

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

QString document(const QString& name) { return QStringLiteral("<document n=\"%1\" nm=\"0\" mi=\"0\"/>").arg(name); }

// Records what the worker reports; answers the retry question from a script.
class RecordingObserver : public UploadObserver {
public:
    QList<bool> retryAnswers;
    std::function<void(int item, ItemState state)> onItem;
    std::function<void(qint64 bytesSoFar)> onProgress;

    void statusChanged(const QString& text) override
    {
        QMutexLocker locker(&m_mutex);
        statuses.append(text);
    }
    void itemChanged(int item, ItemState state, const QString&, const QString& statusText) override
    {
        {
            QMutexLocker locker(&m_mutex);
            states.append({ item, state });
            itemTexts.append(statusText);
        }
        if (onItem)
            onItem(item, state);
    }
    void progressChanged(qint64 bytesSoFar, qint64) override
    {
        {
            QMutexLocker locker(&m_mutex);
            progress.append(bytesSoFar);
        }
        if (onProgress)
            onProgress(bytesSoFar);
    }
    bool askRetry() override
    {
        QMutexLocker locker(&m_mutex);
        ++questions;
        return !retryAnswers.isEmpty() && retryAnswers.takeFirst();
    }
    void finished(bool all, bool wasCancelled, const QString& text) override
    {
        QMutexLocker locker(&m_mutex);
        allUploaded = all;
        cancelled = wasCancelled;
        finalText = text;
    }

    QStringList statuses;
    QList<QPair<int, ItemState>> states;
    QStringList itemTexts;
    QList<qint64> progress;
    int questions = 0;
    bool allUploaded = false;
    bool cancelled = false;
    QString finalText;

private:
    QMutex m_mutex;
};

}

class TestUpload : public QObject {
    Q_OBJECT

private:
    LocalServiceProcess m_service { { QStringLiteral("--test-faults") } };
    SessionState m_session;
    QString m_folder;
    QTemporaryDir m_sources;

    UploadEnvironment environment() const
    {
        return { { m_service.baseAddress() + QStringLiteral("services/WebCratesWS"), {}, {} },
            { m_service.baseAddress() + QStringLiteral("upload/"), {}, {} }, [this] { return m_session.token(); },
            { 4, 10 } };
    }

    std::string http(const char* method, const QString& path) const
    {
        httplib::Client client("127.0.0.1", m_service.port());
        const auto reply
            = QByteArray(method) == "POST" ? client.Post(path.toStdString()) : client.Get(path.toStdString());
        return reply ? reply->body : std::string();
    }

    QMap<QString, QByteArray> storedFiles() const { return m_service.folderFiles(m_folder, m_session.token()); }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_sources.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    bool runJob(UploadJob& job, RecordingObserver& observer, std::function<QString()> names = {}) const
    {
        job.prepare(names);
        return UploadWorker::runJob(job, observer, environment());
    }

    // Predictable unique names: the prefix, then a count.
    static std::function<QString()> fixedNames(const QString& prefix = QStringLiteral("name"))
    {
        auto counter = std::make_shared<int>(0);
        return [counter, prefix] { return QStringLiteral("%1-%2").arg(prefix).arg(++*counter); };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(ann, password));
        ServiceClient signIn(environment().connection, [] { return QString(); });
        QVERIFY(signIn.login(ann, password, {}, {}));
        m_session.applyRefresh(signIn);
        ServiceClient creator(environment().connection, [this] { return m_session.token(); });
        FolderRecord folder;
        folder.name = QStringLiteral("Trip");
        QVERIFY(creator.createNewFolder(folder));
        m_folder = folder.uuid;
        QVERIFY(m_sources.isValid());
    }

    void init() { http("POST", QStringLiteral("/_test/reset")); }

    // Large files go in chunks of 90000 bytes and arrive byte for byte, compressed or not.
    void filesArriveExactly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one chunk of noise") << noise(90000, 1);
        QTest::newRow("a chunk and a byte") << noise(90001, 2);
        QTest::newRow("compressible text") << QByteArray("The quick brown fox. ").repeated(20000);
        QTest::newRow("just over the batch limit") << noise(100001, 3);
    }

    void filesArriveExactly()
    {
        QFETCH(QByteArray, bytes);
        const QString name
            = QStringLiteral("%1.bin").arg(QString::fromUtf8(QTest::currentDataTag())).replace(u' ', u'-');
        UploadJob job(m_folder, m_session);
        job.addItem(write(name, bytes), QString(), document(name), false);
        RecordingObserver observer;
        QVERIFY(runJob(job, observer, fixedNames()));
        QCOMPARE(observer.progress.last(), qint64(bytes.size()));
        QCOMPARE(storedFiles().value(QStringLiteral("name-1.bin")), bytes);
        QCOMPARE(observer.finalText, AgentStrings::text(AgentStrings::UploadCompleted) + QStringLiteral(" - ") + name);
    }

    void pageUploadsWithItsPiecesAndSideFiles()
    {
        const QString page = write(QStringLiteral("site/Trip notes.htm"), "<html>notes</html>");
        const QByteArray picture = noise(150000, 4);
        write(QStringLiteral("site/Trip notes_files/a.png"), picture);
        write(QStringLiteral("site/Trip notes_files/b.gif"), "gif");
        write(QStringLiteral("site/Trip notes_files/sub/skipped.png"), "x");
        write(QStringLiteral("site/thumb.qz_thumb"), "thumb");
        write(QStringLiteral("site/thumb.qz_card"), "card");
        UploadJob job(m_folder, m_session);
        job.addItem(
            page, m_sources.filePath(QStringLiteral("site/thumb")), document(QStringLiteral("Trip notes.htm")), false);
        job.prepare();
        QStringList destinations;
        for (const auto& entry : job.items().first().files.entries)
            destinations << entry.destination;
        QCOMPARE(destinations,
            QStringList({ QStringLiteral("Trip notes.htm"), QStringLiteral("Trip notes_files/a.png"),
                QStringLiteral("Trip notes_files/b.gif"), QStringLiteral("Trip notes.qz_card"),
                QStringLiteral("Trip notes.qz_thumb") }));
        RecordingObserver observer;
        QVERIFY(UploadWorker::runJob(job, observer, environment()));
        const auto stored = storedFiles();
        QCOMPARE(stored.value(QStringLiteral("Trip notes.htm")), QByteArray("<html>notes</html>"));
        QCOMPARE(stored.value(QStringLiteral("Trip notes_files/a.png")), picture);
        QCOMPARE(stored.value(QStringLiteral("Trip notes.qz_thumb")), QByteArray("thumb"));
    }

    // Ten files of 19000 bytes: five go as soon as the first threshold (90000) is passed, the other
    // five stay below the later one (100000) and go before the end.
    void smallFilesTravelInBatches()
    {
        const QString page = write(QStringLiteral("batch/page.htm"), noise(19000, 10));
        for (int i = 1; i < 10; ++i)
            write(QStringLiteral("batch/page_files/p%1.bin").arg(i), noise(19000, 10 + i));
        UploadJob job(m_folder, m_session);
        job.addItem(page, QString(), document(QStringLiteral("page.htm")), false);
        RecordingObserver observer;
        QVERIFY(runJob(job, observer));
        QCOMPARE(observer.progress, QList<qint64>({ 95000, 190000 }));
        QCOMPARE(storedFiles().value(QStringLiteral("page_files/p9.bin")), noise(19000, 19));
    }

    void refusedChunksAreRetriedThenPutToTheUser_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<int>("questions");
        QTest::newRow("status 500 with result counts")
            << QStringLiteral("mode=status500&count=5") << QList<bool>() << true << 0;
        QTest::newRow("one refusal is retried")
            << QStringLiteral("mode=noresult&count=1") << QList<bool>() << true << 0;
        QTest::newRow("closed connections are retried")
            << QStringLiteral("mode=close&count=3") << QList<bool>() << true << 0;
        QTest::newRow("retry then cancel")
            << QStringLiteral("mode=noresult&count=50") << QList<bool>({ true, false }) << false << 2;
        QTest::newRow("retry succeeds") << QStringLiteral("mode=noresult&count=4") << QList<bool>({ true }) << true
                                        << 1;
    }

    void refusedChunksAreRetriedThenPutToTheUser()
    {
        QFETCH(QString, fault);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, uploaded);
        QFETCH(int, questions);
        const QByteArray bytes = noise(120000, 20);
        UploadJob job(m_folder, m_session);
        job.addItem(write(QStringLiteral("retry.bin"), bytes), QString(), document(QStringLiteral("retry.bin")), false);
        http("POST", QStringLiteral("/_test/upload-faults?") + fault);
        RecordingObserver observer;
        observer.retryAnswers = answers;
        const QString prefix = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-');
        QCOMPARE(runJob(job, observer, fixedNames(prefix)), uploaded);
        QCOMPARE(observer.questions, questions);
        if (!uploaded) {
            QVERIFY(QString::fromStdString(http("GET", QStringLiteral("/_test/last-request")))
                        .contains(QStringLiteral("UploadCancel")));
            QVERIFY(!storedFiles().contains(prefix + QStringLiteral("-1.bin")));
            QCOMPARE(
                observer.finalText, AgentStrings::text(AgentStrings::UploadFailed) + QStringLiteral(" - retry.bin"));
        }
    }

    // The service stores the second chunk but its answer never arrives, twice: the retries carry the
    // chunk's offset and the file is stored once, compressed or not.
    void chunksWhoseAnswerWasLostAreStoredOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << noise(200000, 30);
        QTest::newRow("compressed") << QByteArray("Lost answers, kept bytes. ").repeated(8000);
    }

    void chunksWhoseAnswerWasLostAreStoredOnce()
    {
        QFETCH(QByteArray, bytes);
        const QString prefix = QStringLiteral("lost-%1").arg(QString::fromUtf8(QTest::currentDataTag()));
        UploadJob job(m_folder, m_session);
        job.addItem(write(prefix + QStringLiteral(".bin"), bytes), QString(), document(prefix), false);
        http("POST", QStringLiteral("/_test/upload-faults?mode=lost&count=2&after=1"));
        RecordingObserver observer;
        QVERIFY(runJob(job, observer, fixedNames(prefix)));
        QCOMPARE(observer.questions, 0);
        QCOMPARE(storedFiles().value(prefix + QStringLiteral("-1.bin")), bytes);
    }

    void aFailedItemDoesNotStopTheNext()
    {
        http("POST", QStringLiteral("/_test/operation-fault?op=UploadStart&count=1&text=disk%20full"));
        UploadJob job(m_folder, m_session);
        job.addItem(write(QStringLiteral("one.txt"), "one"), QString(), document(QStringLiteral("one.txt")), false);
        job.addItem(write(QStringLiteral("two.txt"), "two"), QString(), document(QStringLiteral("two.txt")), false);
        RecordingObserver observer;
        QVERIFY(!runJob(job, observer));
        QCOMPARE(job.items().at(0).errorText, QStringLiteral("disk full"));
        QVERIFY(job.items().at(1).uploaded);
        QCOMPARE(observer.itemTexts.at(1), QStringLiteral("disk full"));
        QCOMPARE(observer.finalText, AgentStrings::text(AgentStrings::SomeFilesFailed).arg(1).arg(1));
    }

    // The agent's own copies go once uploaded; a failed item's stay for the sweep, the user's files
    // stay always.
    void cacheCopiesGoOnceUploaded()
    {
        http("POST", QStringLiteral("/_test/operation-fault?op=UploadStart&count=1&text=disk%20full"));
        const QString failedCopy = write(QStringLiteral("cache/failed.jpg"), "failed");
        const QString copy = write(QStringLiteral("cache/prepared.jpg"), noise(2000, 5));
        const QString side = write(QStringLiteral("cache/prepared.qz_thumb"), "thumb");
        const QString piece = write(QStringLiteral("cache/piece.htm"), "<p>piece</p>");
        const QString pieceFile = write(QStringLiteral("cache/piece_files/a.png"), "png");
        const QString own = write(QStringLiteral("own/mine.txt"), "mine");
        UploadJob job(m_folder, m_session);
        job.addItem(failedCopy, QString(), document(QStringLiteral("failed.jpg")), false);
        job.addItem(copy, m_sources.filePath(QStringLiteral("cache/prepared")),
            document(QStringLiteral("prepared.jpg")), false);
        job.addItem(piece, QString(), document(QStringLiteral("piece.htm")), false);
        job.addItem(own, QString(), document(QStringLiteral("mine.txt")), false);
        job.prepare();
        RecordingObserver observer;
        UploadEnvironment cached = environment();
        cached.cacheFolder = m_sources.filePath(QStringLiteral("cache"));
        QVERIFY(!UploadWorker::runJob(job, observer, cached));
        QVERIFY(job.items().at(1).uploaded && job.items().at(3).uploaded);
        for (const QString& gone : { copy, side, piece, pieceFile })
            QVERIFY2(!QFile::exists(gone), qPrintable(gone));
        QVERIFY(!QFileInfo::exists(m_sources.filePath(QStringLiteral("cache/piece_files"))));
        QVERIFY(QFile::exists(failedCopy));
        QVERIFY(QFile::exists(own));
        QVERIFY(QFileInfo(cached.cacheFolder).isDir());
    }

    void cancellingStopsTheCurrentAndLaterItems()
    {
        UploadJob job(m_folder, m_session);
        for (const char* name : { "c1.bin", "c2.bin", "c3.bin" })
            job.addItem(write(QString::fromLatin1(name), noise(200000, 30)), QString(),
                document(QString::fromLatin1(name)), false);
        RecordingObserver observer;
        observer.onItem = [&job](int item, UploadObserver::ItemState state) {
            if (item == 1 && state == UploadObserver::ItemState::Uploading)
                job.cancel();
        };
        QVERIFY(!runJob(job, observer));
        QVERIFY(job.items().at(0).uploaded);
        QVERIFY(!job.items().at(1).uploaded);
        QVERIFY(!job.items().at(2).uploaded);
        QVERIFY(observer.cancelled);
        QCOMPARE(observer.states.last(), qMakePair(2, UploadObserver::ItemState::Failed));
        const auto stored = storedFiles();
        QVERIFY(!stored.contains(QStringLiteral("c2.bin")));
    }

    // A cancel during the pause between automatic retries ends the job then, not when the pause is
    // over: the chunks go to an end point that refuses every one, and the pause is a minute long.
    void aCancelEndsTheRetryPause()
    {
        httplib::Server refusing;
        std::atomic<int> posts { 0 };
        refusing.Post(R"(/upload/.*)", [&posts](const httplib::Request&, httplib::Response& response) {
            ++posts;
            response.set_content("refused", "text/plain"); // no result header: the chunk counts as refused
        });
        const int port = refusing.bind_to_any_port("127.0.0.1");
        QVERIFY(port > 0);
        std::thread serving([&refusing] { refusing.listen_after_bind(); });
        const auto stopServing = qScopeGuard([&] {
            refusing.stop();
            serving.join();
        });
        UploadEnvironment refused = environment();
        refused.target.uploadBaseUrl = QStringLiteral("http://127.0.0.1:%1/upload/").arg(port);
        refused.retry = { 4, 60000 };

        UploadJob job(m_folder, m_session);
        job.addItem(write(QStringLiteral("pause.bin"), noise(120000, 40)), QString(),
            document(QStringLiteral("pause.bin")), false);
        job.prepare(fixedNames(QStringLiteral("pause")));
        RecordingObserver observer;
        QVERIFY(job.start([&](UploadJob& running) { UploadWorker::runJob(running, observer, refused); }));
        QTRY_VERIFY_WITH_TIMEOUT(posts >= 1, 20000);
        job.cancel();
        // Far less than the pause; a job that waits it out is not ended by then.
        QVERIFY2(job.waitEnded(20000), "the cancelled job waited out its retry pause");
        QCOMPARE(posts.load(), 1);
        QVERIFY(observer.cancelled);
        QVERIFY(!job.items().at(0).uploaded);
    }

    // A file is sent as it was listed or not at all: one that is gone, or changes before or while it
    // is sent, fails its own item with the reason (the next item still goes), and no more of it is
    // read than was listed.
    void filesChangedAfterListingFailTheirItem_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("change"); // "remove", "grow" or "rewrite"
        QTest::addColumn<bool>("whileSending"); // after the first chunk, else before the item starts
        QTest::addColumn<QString>("reason");
        QTest::newRow("small file gone") << qsizetype(500) << u"remove"_s << false << u"is not there"_s;
        QTest::newRow("large file gone") << qsizetype(200000) << u"remove"_s << false << u"is not there"_s;
        QTest::newRow("small file grew") << qsizetype(500) << u"grow"_s << false << u"changed"_s;
        QTest::newRow("large file grew while sent") << qsizetype(200000) << u"grow"_s << true << u"changed"_s;
        QTest::newRow("large file rewritten while sent") << qsizetype(200000) << u"rewrite"_s << true << u"changed"_s;
        QTest::newRow("large file gone while sent") << qsizetype(200000) << u"remove"_s << true << u"is not there"_s;
    }

    void filesChangedAfterListingFailTheirItem()
    {
        QFETCH(qsizetype, size);
        QFETCH(QString, change);
        QFETCH(bool, whileSending);
        QFETCH(QString, reason);
        const QString prefix = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-');
        const QString path = write(prefix + u".bin"_s, noise(size, 40));
        UploadJob job(m_folder, m_session);
        job.addItem(path, QString(), document(prefix + u".bin"_s), false);
        job.addItem(write(prefix + u"-next.txt"_s, "next"), QString(), document(prefix + u"-next.txt"_s), false);
        const auto changeFile = [&] {
            QFile file(path);
            if (change == u"remove")
                QVERIFY(file.remove());
            else if (change == u"grow")
                QVERIFY(file.open(QIODevice::Append) && file.write(noise(300000, 41)) == 300000);
            else
                QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(size - 1) && file.write("x") == 1);
            file.close();
            if (change == u"rewrite")
                QVERIFY(file.open(QIODevice::ReadWrite)
                    && file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        };
        RecordingObserver observer;
        bool changed = false;
        if (whileSending)
            observer.onProgress = [&](qint64) { std::exchange(changed, true) ? void() : changeFile(); };
        else
            observer.onItem = [&](int item, UploadObserver::ItemState state) {
                if (item == 0 && state == UploadObserver::ItemState::Uploading)
                    changeFile();
            };
        QVERIFY(!runJob(job, observer, fixedNames(prefix)));

        QVERIFY(!job.items().at(0).uploaded);
        QVERIFY2(job.items().at(0).errorText.contains(reason), qPrintable(job.items().at(0).errorText));
        QVERIFY(job.items().at(0).errorText.contains(path));
        QVERIFY(observer.states.contains(qMakePair(0, UploadObserver::ItemState::Failed)));
        QVERIFY(job.items().at(1).uploaded);
        QVERIFY(!observer.allUploaded);
        QCOMPARE(observer.finalText, AgentStrings::text(AgentStrings::SomeFilesFailed).arg(1).arg(1));
        QVERIFY(observer.progress.isEmpty() || observer.progress.last() <= size + 4);
        QVERIFY(!storedFiles().contains(prefix + u"-1.bin"_s));
    }

    // A side file that is a pipe would be read for ever: the item fails instead.
    void sideFileThatIsNoFileFailsTheItem()
    {
        const QString page = write(u"piped/page.txt"_s, "page");
        const QString base = m_sources.filePath(u"piped/page"_s);
        QVERIFY(mkfifo(QFile::encodeName(base + u".qz_thumb"_s).constData(), 0600) == 0);
        UploadJob job(m_folder, m_session);
        job.addItem(page, base, document(u"page.txt"_s), false);
        RecordingObserver observer;
        QVERIFY(!runJob(job, observer));
        QVERIFY2(job.items().at(0).errorText.endsWith(u".qz_thumb is not a file."_s),
            qPrintable(job.items().at(0).errorText));
    }

    void linksAreStoredWithoutFiles()
    {
        UploadJob job(m_folder, m_session);
        job.addItem(QStringLiteral("http://example.org/a"), QString(),
            QStringLiteral("<document n=\"A link\" nm=\"0\" mi=\"0\"><s>http://example.org/a</s></document>"), true);
        RecordingObserver observer;
        QVERIFY(runJob(job, observer));
        QCOMPARE(observer.progress, QList<qint64>({ 20 }));
    }

    void jobTableChecksNamesAndHandles()
    {
        std::atomic<int> ran { 0 };
        UploadJobTable table(
            m_session, [this] { return ServiceClient(environment().connection, [this] { return m_session.token(); }); },
            [&ran](UploadJob&) { ++ran; });
        QString error;
        QVERIFY(!table.addItem(12345, QStringLiteral("x"), {}, {}, false));
        QVERIFY(!table.endJob(0, error));

        const auto refused = table.openJob(m_folder);
        QVERIFY(refused != 0);
        QVERIFY(
            table.addItem(refused, write(QStringLiteral("bad.txt"), "x"), {}, document(QStringLiteral("a/b")), false));
        QVERIFY(!table.endJob(refused, error));
        QVERIFY(error.contains(QStringLiteral("a/b")));
        QVERIFY2(table.isOpen(refused), "a refused job stays open");

        const auto accepted = table.openJob(m_folder);
        QVERIFY(accepted != refused);
        QVERIFY(table.addItem(
            accepted, write(QStringLiteral("ok.txt"), "x"), {}, document(QStringLiteral("ok.txt")), false));
        QVERIFY(table.endJob(accepted, error));
        QVERIFY(!table.isOpen(accepted));
        QTRY_COMPARE(ran.load(), 1);
        QTRY_COMPARE((m_session.reapUploadJobs(), m_session.uploadJobCount()), 0);
    }

    void durationTexts_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("half a second") << qint64(500) << QStringLiteral("0.5 Seconds");
        QTest::newRow("45 s") << qint64(45999) << QStringLiteral("45 Seconds");
        QTest::newRow("minutes") << qint64(125000) << QStringLiteral("2 Minute(s)");
        QTest::newRow("2 h") << qint64(7200000) << QStringLiteral("Above 2 Hour(s)");
    }

    void durationTexts()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(UploadWorker::durationText(milliseconds), text);
    }
};

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
