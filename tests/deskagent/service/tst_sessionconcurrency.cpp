#include "sessionfixture.h"

#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

using namespace SessionFixture;

// Readers on other threads while a refresh replaces the session; a suite of its own so that a
// ThreadSanitizer build can run it alone.
class TestSessionConcurrency : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readersNeverSeeATornSession()
    {
        SessionState session;
        std::atomic<bool> done { false };
        std::atomic<int> tornReads { 0 };
        std::vector<std::thread> readers;
        for (int i = 0; i < 3; ++i) {
            readers.emplace_back([&] {
                while (!done) {
                    FolderRecord record;
                    session.findFolder(QStringLiteral("U-1"), record);
                    const QString xml = session.foldersXml();
                    if (!xml.startsWith(QStringLiteral("<Folders")))
                        ++tornReads;
                    session.messageAddress();
                    session.profileXml();
                }
            });
        }
        for (int round = 0; round < 30; ++round) {
            refreshFrom(session,
                loginAnswer(QStringLiteral("<FoldersChangeTime>%1</FoldersChangeTime><Folders>"
                                           "<f n=\"F%1\" u=\"U-1\"/></Folders>")
                                .arg(round)));
        }
        done = true;
        for (auto& reader : readers)
            reader.join();
        QCOMPARE(tornReads.load(), 0);
        FolderRecord last;
        QVERIFY(session.findFolder(QStringLiteral("U-1"), last));
        QCOMPARE(last.name, QStringLiteral("F29"));
    }
};

QTEST_GUILESS_MAIN(TestSessionConcurrency)
#include "tst_sessionconcurrency.moc"
