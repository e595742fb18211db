#include "service/sessionstate.h"
#include "service/uploadjob.h"
#include "service/uploadrun.h"

#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

Q_DECLARE_METATYPE(UploadObserver::ItemState)

// The run without any window: reports reach its own thread in order, and a worker waiting for an
// answer is never left waiting by a view or a run that goes away.
class TestUploadRun : public QObject {
    Q_OBJECT

private:
    SessionState m_session;

    std::unique_ptr<UploadJob> makeJob() const
    {
        auto job = std::make_unique<UploadJob>(QStringLiteral("no-such-folder"), m_session);
        job->addItem(QStringLiteral("/nowhere/a.txt"), QString(), QStringLiteral("<document n=\"a.txt\"/>"), false);
        return job;
    }

    static void awaitFlag(const std::atomic<bool>& flag)
    {
        while (!flag)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private Q_SLOTS:
    void reportsArriveQueuedOnTheRunsThread()
    {
        const auto job = makeJob();
        UploadRun run(*job);
        QStringList seen;
        QList<QThread*> threads;
        const auto note = [&](const QString& what) {
            seen.append(what);
            threads.append(QThread::currentThread());
        };
        connect(&run, &UploadRun::statusReported, this, [&](const QString& text) { note(text); });
        connect(&run, &UploadRun::itemReported, this,
            [&](int item, UploadObserver::ItemState state, const QString&, const QString& status) {
                note(QStringLiteral("item %1 %2 %3").arg(item).arg(int(state)).arg(status));
            });
        connect(&run, &UploadRun::progressReported, this,
            [&](qint64 bytes, qint64 total) { note(QStringLiteral("%1/%2").arg(bytes).arg(total)); });
        connect(&run, &UploadRun::finishReported, this, [&](bool all, bool cancelled, const QString& text) {
            note(QStringLiteral("%1 %2 %3").arg(all).arg(cancelled).arg(text));
        });
        connect(&run, &UploadRun::workerEnded, this,
            [&](bool cancelled) { note(QStringLiteral("ended %1").arg(cancelled)); });
        QVERIFY(run.start([](UploadObserver& observer) {
            observer.statusChanged(QStringLiteral("Starting Upload"));
            observer.itemChanged(0, UploadObserver::ItemState::Uploaded, QString(), QStringLiteral("done"));
            observer.progressChanged(5000000000, 5000000001);
            observer.finished(true, false, QStringLiteral("All 1 files"));
        }));
        QVERIFY(!run.start([](UploadObserver&) {}));
        QVERIFY(run.waitEnded(5000));
        QVERIFY(seen.isEmpty());
        QTRY_COMPARE(seen.size(), 5);
        QCOMPARE(seen,
            QStringList({ QStringLiteral("Starting Upload"), QStringLiteral("item 0 1 done"),
                QStringLiteral("5000000000/5000000001"), QStringLiteral("1 0 All 1 files"),
                QStringLiteral("ended 0") }));
        QVERIFY(std::all_of(threads.cbegin(), threads.cend(), [this](QThread* t) { return t == thread(); }));
    }

    // The view's answer reaches the waiting worker; a view that goes away, or the run itself, answers
    // "no retry" at once and cancels the job, and every later question gets "no retry" unasked.
    void aWaitingWorkerIsAnswered_data()
    {
        QTest::addColumn<QString>("answeredBy");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("view: retry") << QStringLiteral("view retry") << 1 << false;
        QTest::newRow("view: cancel") << QStringLiteral("view cancel") << 0 << false;
        QTest::newRow("view goes away") << QStringLiteral("detach") << 0 << true;
        QTest::newRow("run goes away") << QStringLiteral("destroy") << 0 << true;
    }

    void aWaitingWorkerIsAnswered()
    {
        QFETCH(QString, answeredBy);
        QFETCH(int, answer);
        QFETCH(bool, cancelled);
        const auto job = makeJob();
        auto run = std::make_unique<UploadRun>(*job);
        int asked = 0; // counted on this thread: a QSignalSpy would count on the worker's
        connect(run.get(), &UploadRun::retryAsked, this, [&asked] { ++asked; });
        std::atomic<bool> asking = false;
        std::atomic<int> first = -1;
        std::atomic<int> second = -1;
        std::atomic<bool> mayEnd = false;
        QVERIFY(run->start([&](UploadObserver& observer) {
            asking = true;
            first = observer.askRetry() ? 1 : 0;
            awaitFlag(mayEnd);
            second = observer.askRetry() ? 1 : 0;
        }));
        awaitFlag(asking);
        QTRY_COMPARE(asked, 1);
        QTest::qWait(20);
        QCOMPARE(first.load(), -1);

        if (answeredBy == QStringLiteral("destroy")) {
            mayEnd = true;
            run.reset(); // waits for the worker
            QCOMPARE(first.load(), 0);
            QCOMPARE(second.load(), 0);
            QCOMPARE(job->cancelFlag().load(), cancelled);
            return;
        }
        if (answeredBy == QStringLiteral("detach"))
            run->detachView();
        else
            run->answerRetry(answer == 1);
        QTRY_COMPARE(first.load(), answer);
        QCOMPARE(job->cancelFlag().load(), cancelled);
        run->answerRetry(true); // no question open: nothing to answer
        mayEnd = true;
        if (answeredBy == QStringLiteral("detach")) {
            QVERIFY(run->waitEnded(5000));
            QCOMPARE(second.load(), 0);
            QCOMPARE(asked, 1);
        } else {
            QTRY_COMPARE(asked, 2);
            run->answerRetry(true);
            QVERIFY(run->waitEnded(5000));
            QCOMPARE(second.load(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestUploadRun)
#include "tst_uploadrun.moc"
