#include "cannedpeer.h"
#include "serviceclient.h"
#include "sessionstate.h"

#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString ann = QStringLiteral("ann@example.org");
const QString password = QStringLiteral("s3cret");

QString loginAnswer(const QString& inner) { return QStringLiteral("<Login><Token>T1</Token>%1</Login>").arg(inner); }

}

// Readers on other threads while a refresh replaces the session; a suite of its own so that a
// ThreadSanitizer build can run it alone.
class TestSessionConcurrency : public QObject {
    Q_OBJECT

private:
    // One refresh of `session` from a peer that answers `answer` to the sign-in.
    static void refreshFrom(SessionState& session, const QString& answer)
    {
        CannedPeer peer(CannedPeer::resultEnvelope(answer));
        ServiceClient client({ peer.endPointUrl(), {}, {} }, [] { return QString(); });
        client.login(ann, password, session.foldersChangeTime(), session.lastMessagesTime());
        session.applyRefresh(client);
    }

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
