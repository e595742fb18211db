#include "localserviceprocess.h"
#include "service/agentstrings.h"
#include "service/sessionstate.h"
#include "service/sessionworker.h"
#include "sessionfixture.h"

#include <QTest>
#include <atomic>

using namespace SessionFixture;

namespace {

// A clock the test moves by hand.
class FakeClock : public SessionClock {
public:
    std::atomic<quint32> now { 0 };
    std::atomic<quint32> lastInput { 0 };
    std::atomic<bool> inputKnown { true };

    quint32 tickCount() const override { return now; }
    std::optional<quint32> lastInputTick() const override
    {
        return inputKnown ? std::optional<quint32>(lastInput) : std::nullopt;
    }
};

// Stands in for the session controller: keeps the flags of the reports, received on its thread.
class ReportTarget : public QObject {
public:
    QList<qintptr> flags;

    SessionWorker::Report report()
    {
        return [this](int flag) {
            QMetaObject::invokeMethod(
                this, [this, flag] { flags.append(flag); }, Qt::QueuedConnection);
        };
    }
};

}

class TestSession : public QObject {
    Q_OBJECT

private:
    LocalServiceProcess m_service { { QStringLiteral("--test-faults") } };

    ConnectionSettings serviceSettings() const
    {
        return { m_service.baseAddress() + QStringLiteral("services/WebCratesWS"), {}, {} };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(ann, password));
        QVERIFY(m_service.runAdmin({ QStringLiteral("--set-notice"), ann, QStringLiteral("Hello"),
            QStringLiteral("http://example.org/notice?id=4") }));
        QVERIFY(m_service.runAdmin({ QStringLiteral("--set-tags"), ann, QStringLiteral("  sea sun  ") }));
        ServiceClient creator(serviceSettings(), [] { return QString(); });
        QVERIFY(creator.login(ann, password, {}, {}));
        ServiceClient folderMaker(serviceSettings(), [token = creator.token()] { return token; });
        FolderRecord folder;
        folder.name = QStringLiteral("Holiday");
        QVERIFY(folderMaker.createNewFolder(folder));
    }

    void signInFillsTheSession()
    {
        SessionState session;
        ReportTarget window;
        SessionWorker worker(session, window.report(),
            [this, &session] { return ServiceClient(serviceSettings(), [&session] { return session.token(); }); });
        QVERIFY(worker.start(ann, password, 1));
        QVERIFY(!worker.start(ann, password, 1));
        QTRY_COMPARE(window.flags, QList<qintptr>({ 1 }));
        QVERIFY(session.isSignedIn());
        QCOMPARE(session.errorKind(), SessionState::NoError);
        QCOMPARE(session.messageText(), QStringLiteral("Hello"));
        QVERIFY(session.hasNewMessage());
        QCOMPARE(session.messageAddress(), QStringLiteral("http://example.org/notice?id=4&token=") + session.token());
        QCOMPARE(session.popularTags(), QStringLiteral("sea sun"));
        QVERIFY(session.foldersXml().contains(QStringLiteral("n=\"Holiday\"")));
        QVERIFY(!session.foldersChangeTime().isEmpty());
        worker.stop();
    }

    void wrongPasswordIsReportedLikeATurn()
    {
        SessionState session;
        ReportTarget window;
        SessionWorker worker(
            session, window.report(), [this] { return ServiceClient(serviceSettings(), [] { return QString(); }); });
        QVERIFY(worker.start(ann, QStringLiteral("guess"), 0));
        QTRY_COMPARE(window.flags.size(), 1);
        QVERIFY(!session.isSignedIn());
        QCOMPARE(session.errorKind(), SessionState::AccessDenied);
    }

    void noticesCountAsNewOnlyWhenTheirTextChanges()
    {
        SessionState session;
        refreshFrom(
            session, loginAnswer(QStringLiteral("<Message><t>Maintenance tonight</t><u>http://m</u></Message>")));
        QVERIFY(session.hasNewMessage());
        refreshFrom(session, loginAnswer(QStringLiteral("<Message><t>MAINTENANCE tonight</t></Message>")));
        QVERIFY2(!session.hasNewMessage(), "another letter case is the same notice");
        QCOMPARE(session.messageAddress(), QStringLiteral("http://m&token=T1"));
        refreshFrom(session, loginAnswer(QStringLiteral("<Message><t>Back up</t></Message>")));
        QVERIFY(session.hasNewMessage());
        refreshFrom(session, loginAnswer(QString()));
        QVERIFY(!session.hasNewMessage());
        QCOMPARE(session.messageText(), QStringLiteral("Back up"));
        session.resetMessage();
        QCOMPARE(session.messageAddress(), QStringLiteral("&token=T1"));
    }

    void foldersChangeOnlyWithANewTime()
    {
        SessionState session;
        refreshFrom(session,
            loginAnswer(QStringLiteral("<FoldersChangeTime>5</FoldersChangeTime>"
                                       "<Folders><f n=\"A\" u=\"U-A\" my=\"1\"><info/></f></Folders>")));
        FolderRecord found;
        QVERIFY(session.findFolder(QStringLiteral("u-a"), found));
        QCOMPARE(found.name, QStringLiteral("A"));
        refreshFrom(session, loginAnswer(QStringLiteral("<FoldersChangeTime></FoldersChangeTime>")));
        QVERIFY2(session.findFolder(QStringLiteral("U-A"), found), "an empty change time keeps the folders");
        QCOMPARE(session.foldersChangeTime(), QStringLiteral("5"));
        QVERIFY(session.setMemberCount(QStringLiteral("U-A"), 4));
        QVERIFY(session.foldersXml().contains(QStringLiteral("m=\"4\"")));
        refreshFrom(session, loginAnswer(QStringLiteral("<FoldersChangeTime>6</FoldersChangeTime>")));
        QVERIFY2(!session.findFolder(QStringLiteral("U-A"), found), "a new time replaces the list, also by nothing");
        QCOMPARE(session.foldersXml(), QStringLiteral("<Folders/>"));
    }

    void failedRefreshKeepsTheSession_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("shown");
        QTest::newRow("service fault") << QStringLiteral("quota exceeded") << QStringLiteral("quota exceeded");
        QTest::newRow("connection text") << QStringLiteral("Connector error 0x800A151E")
                                         << AgentStrings::text(AgentStrings::ConnectFailed);
        QTest::newRow("unspecified") << QStringLiteral("unspecified error")
                                     << AgentStrings::text(AgentStrings::ConnectFailed);
    }

    void failedRefreshKeepsTheSession()
    {
        QFETCH(QString, fault);
        QFETCH(QString, shown);
        SessionState session;
        refreshFrom(session, loginAnswer(QString()));
        QVERIFY(session.isSignedIn());
        const QByteArray faultBody = "<S:Fault><faultstring>" + fault.toUtf8() + "</faultstring></S:Fault>";
        CannedPeer peer(CannedPeer::envelope(faultBody), 500);
        ServiceClient client({ peer.endPointUrl(), {}, {} }, [] { return QString(); });
        QVERIFY(!client.login(ann, password, {}, {}));
        session.applyRefresh(client);
        QVERIFY(session.isSignedIn());
        QCOMPARE(session.token(), QStringLiteral("T1"));
        QCOMPARE(session.errorMessage(), shown);
        QCOMPARE(session.errorKind(), SessionState::OtherError);
    }

    void signOutKeepsTheVersionOffer()
    {
        SessionState session;
        refreshFrom(session,
            loginAnswer(QStringLiteral("<ClientVersion><v>9.9</v><m>New!</m><u>http://get</u></ClientVersion>"
                                       "<Tags><t>a</t></Tags><kin><new><mod n=\"x\"/></new></kin>")));
        session.signOutClear();
        QVERIFY(!session.isSignedIn());
        QVERIFY(session.popularTags().isEmpty());
        QCOMPARE(session.versionNotice().version, QStringLiteral("9.9"));
        QCOMPARE(session.versionNotice().downloadAddress, QStringLiteral("http://get"));
        QVERIFY(session.profileXml().contains(QStringLiteral("<mod n=\"x\"/>")));
        refreshFrom(session, loginAnswer(QStringLiteral("<ClientVersion><v>1.108</v></ClientVersion>")));
        QCOMPARE(session.versionNotice().version, QStringLiteral("9.9"));
    }

    // Refreshes come every interval while the user is active, none while idle, and the first one
    // again within a wake-up once the user is back; the tick may wrap around meanwhile.
    void refreshesFollowTheUser()
    {
        SessionState session;
        ReportTarget window;
        auto clock = std::make_shared<FakeClock>();
        clock->now = 0xFFFFFF00u;
        clock->lastInput = 0;
        std::atomic<int> turns { 0 };
        SessionWorker worker(
            session, window.report(),
            [this, &turns] {
                ++turns;
                return ServiceClient(serviceSettings(), [] { return QString(); });
            },
            { 10, 1000, 1000 }, clock);
        QVERIFY(worker.start(ann, password, 1));
        QTRY_COMPARE(window.flags.size(), 1);
        QCOMPARE(turns.load(), 1);

        clock->now = clock->now + 5000; // wraps past zero
        clock->lastInput = clock->now - 1500;
        QTest::qWait(150);
        QCOMPARE(turns.load(), 1);

        clock->lastInput = clock->now - 10;
        QTRY_COMPARE(window.flags.size(), 2);
        QCOMPARE(window.flags, QList<qintptr>({ 1, 0 }));
        QTest::qWait(100);
        QCOMPARE(turns.load(), 2);

        clock->inputKnown = false; // no idle information: counts as active
        clock->now = clock->now + 1000;
        QTRY_COMPARE(window.flags.size(), 3);
        worker.stop();
        clock->now = clock->now + 5000;
        QTest::qWait(50);
        QCOMPARE(turns.load(), 3);
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
