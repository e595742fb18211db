/*
 * Checks a wrapper that runs one body on its own thread. A body asleep in waitForStop is woken at
 * once by stop, the end is seen whether the body returns or throws, and threads waiting elsewhere
 * are woken by that end. Destroying the wrapper stops and joins the body. The test and each body
 * share atomics to order their steps.
 */
#include "core/workerthread.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// Far beyond any wait in these tests: a body still asleep then was never woken.
constexpr int forever = 60000;
// Bound on any wait that must end soon.
constexpr int prompt = 5000;

// Polls every 1 ms with no time limit, so a flag that is never set hangs the test.
void awaitFlag(const std::atomic<bool>& flag)
{
    while (!flag)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}

class TestWorkerThread : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stopWakesAWaitingBodyAtOnce()
    {
        WorkerThread worker;
        std::atomic<bool> waiting = false;
        std::atomic<int> wakeUps = 0;
        QVERIFY(worker.start([&] {
            waiting = true;
            // A false return means the wait timed out with no stop, so each one counts a wake-up;
            // the last check expects none.
            while (!worker.waitForStop(forever))
                ++wakeUps;
        }));
        awaitFlag(waiting);
        // A zero timeout only polls, and before stop it must report no stop requested.
        QVERIFY(!worker.waitForStop(0));
        QElapsedTimer clock;
        clock.start();
        // stop has to wake the body and join it, so the time stays well under forever.
        worker.stop();
        QVERIFY(clock.elapsed() < prompt);
        QVERIFY(worker.hasEnded());
        QVERIFY(worker.stopRequested());
        QCOMPARE(wakeUps.load(), 0);
    }

    // Ends by returning or by throwing; either way the end is seen, and a thread runs only once.
    void endIsSeen_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("returns") << false;
        QTest::newRow("throws") << true;
    }

    void endIsSeen()
    {
        QFETCH(bool, throws);
        WorkerThread worker;
        QVERIFY(!worker.waitEnded(0));
        QVERIFY(!worker.isRunning());
        std::atomic<bool> mayEnd = false;
        QVERIFY(worker.start([&] {
            awaitFlag(mayEnd);
            if (throws)
                throw std::runtime_error("lost connection");
        }));
        // A second start while a body runs is refused.
        QVERIFY(!worker.start([] {}));
        QVERIFY(worker.isRunning());
        // The body is held by mayEnd, so a 20 ms wait must time out.
        QVERIFY(!worker.waitEnded(20));
        QVERIFY(!worker.hasEnded());
        mayEnd = true;
        QVERIFY(worker.waitEnded(prompt));
        QVERIFY(worker.hasEnded());
        QVERIFY(!worker.isRunning());
        // Ending on its own is not a stop request.
        QVERIFY(!worker.stopRequested());
        // Even after the end a new start is refused: a wrapper runs its body only once.
        QVERIFY(!worker.start([] {}));
    }

    // Another thread waiting for the end is woken by it.
    void waitersOnOtherThreadsSeeTheEnd()
    {
        WorkerThread worker;
        std::atomic<bool> seen = false;
        // The waiter may begin waiting before start is called.
        std::thread waiter([&] { seen = worker.waitEnded(forever); });
        QVERIFY(worker.start([&] { worker.waitForStop(forever); }));
        // requestStop only asks; the waiter sees the end once the body returns from waitForStop.
        worker.requestStop();
        waiter.join();
        QVERIFY(seen);
    }

    void destructionStopsAndJoins()
    {
        std::atomic<bool> bodyDone = false;
        QElapsedTimer clock;
        {
            WorkerThread worker;
            QVERIFY(worker.start([&] {
                worker.waitForStop(forever);
                // The sleep after the stop shows that the destructor joins: bodyDone must already
                // be set when the scope closes.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                bodyDone = true;
            }));
            // Timing covers the destructor, which runs at the closing brace.
            clock.start();
        }
        QVERIFY(bodyDone);
        QVERIFY(clock.elapsed() < prompt);
    }
};

QTEST_GUILESS_MAIN(TestWorkerThread)
#include "tst_workerthread.moc"
