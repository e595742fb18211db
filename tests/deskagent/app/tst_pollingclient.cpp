// One automation instance in this process, against the local service: what each member does with
// the shared session, the upload and grab jobs, and the messages it leaves for the main window.
#include "agenttestenvironment.h"
#include "bus/pollingclient.h"
#include "core/agentsettings.h"
#include "core/folderrecord.h"
#include "dbus/agentbuscontract.h"
#include "localserviceprocess.h"
#include "service/grabrequests.h"
#include "service/sessionstate.h"
#include "service/uploadjob.h"
#include "service/uploadjobtable.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <QTest>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The same address and password are added to the service in initTestCase and used by every
// sign-in.
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;

// Stands in for the session controller and the main window: keeps the requests and the grab jobs,
// as they would receive them (queued).
class MessageRecorder : public QObject {
public:
    // A sign-in request (allowing the automatic one or not), or a sign-out request.
    struct Message {
        // True for a sign-in request; a sign-out request is stored as false with allowAutoSignIn
        // also false.
        bool signIn;
        bool allowAutoSignIn;
    };
    QList<Message> messages;
    QList<GrabJob> grabJobs;

    // The connections are queued, so nothing is recorded until the recorder's posted events are
    // delivered; the tests call sendPostedEvents on it before reading messages or grabJobs.
    void listenTo(GrabRequests& grabs)
    {
        connect(
            &grabs, &GrabRequests::signInRequested, this,
            [this](bool allowAutoSignIn) {
                messages.append({ true, allowAutoSignIn });
            },
            Qt::QueuedConnection);
        connect(
            &grabs, &GrabRequests::signOutRequested, this,
            [this] {
                messages.append({ false, false });
            },
            Qt::QueuedConnection);
        connect(
            &grabs, &GrabRequests::jobHandedOver, this, [this](const GrabJob& job) { grabJobs.append(job); },
            Qt::QueuedConnection);
    }
    void clear()
    {
        // Delivers what is still queued before clearing, so messages from earlier work, such as
        // the sign-in in init, cannot arrive later and be counted by the next check.
        QCoreApplication::sendPostedEvents(this);
        messages.clear();
        grabJobs.clear();
    }
};

// The most memory this process has held at once, in KB.
long peakMemoryKb()
{
    // ru_maxrss is a high-water mark, reported in KB on Linux, so a difference between two
    // readings shows only growth past the earlier peak.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// Every PollingClient made here is built over one shared Services set, whose session, upload table
// and grab requests live for the whole run; m_clientsMade counts service clients made so a test
// can prove a call reached no service.
class TestPollingClient : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    QTemporaryDir m_files;
    QTemporaryDir m_settings;
    SessionState m_session;
    MessageRecorder m_window;
    // Raised by makeClient, whether the upload table, the Services set or a test asks for a
    // client.
    int m_clientsMade = 0;
    // Addresses handed to the Services page opener, in order.
    QStringList m_openedPages;
    // Raised by the upload table's job runner, which runs no real upload.
    int m_jobsRun = 0;
    std::unique_ptr<UploadJobTable> m_uploads;
    std::unique_ptr<GrabRequests> m_grabs;
    // Declared after the upload table and grab requests it refers to, so it is destroyed before
    // them.
    std::unique_ptr<PollingClient::Services> m_services;

    ConnectionSettings connection() const { return { m_service.baseAddress() + u"services/WebCratesWS"_s, {}, {} }; }

    // The token is read from the shared session at each call, not when the client is made, so a
    // later sign-out is seen by clients already made.
    ServiceClient makeClient()
    {
        ++m_clientsMade;
        return ServiceClient(connection(), [this] { return m_session.token(); });
    }

    // The login client sends an empty token; applyRefresh then copies what it learned into the
    // shared session that every PollingClient reads.
    void signIn()
    {
        ServiceClient client(connection(), [] { return QString(); });
        QVERIFY(client.login(ann, password, {}, {}));
        m_session.applyRefresh(client);
        QVERIFY(m_session.isSignedIn());
    }

    // Returns an empty string when the call does not give Done or its answer cannot be parsed
    // back; the uuid comes from the parsed answer, not from the request.
    QString createFolder(PollingClient& client, const QString& name)
    {
        FolderRecord folder;
        folder.name = name;
        QString created;
        if (client.CreateServiceFolder(folder.toText(), created) != AgentBusContract::Done || !folder.fromText(created))
            return QString();
        return folder.uuid;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_files.filePath(name));
        // Returns the path only when every byte was written; opening WriteOnly truncates a file
        // left by an earlier test.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    }

    // Calls a getter through a member pointer; "(failed)" marks a failed call so it cannot be
    // mistaken for an empty message.
    static QString text(PollingClient& client, int (PollingClient::*member)(QString&))
    {
        QString value;
        return (client.*member)(value) == AgentBusContract::Done ? value : u"(failed)"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(ann, password));
        // The service addresses the members hand out are built from the agent's settings.
        AgentTestEnvironment::useOwnSettings(m_settings);
        QVERIFY(AgentTestEnvironment::pointAt(m_service));

        m_uploads = std::make_unique<UploadJobTable>(
            m_session, [this] { return makeClient(); }, [this](UploadJob&) { ++m_jobsRun; });
        m_grabs = std::make_unique<GrabRequests>(m_session);
        m_window.listenTo(*m_grabs);
        // The page opener never opens anything: it records the address and reports success.
        m_services.reset(new PollingClient::Services { m_session, *m_uploads, *m_grabs, [this] { return makeClient(); },
            [this](const QString& address) {
                m_openedPages.append(address);
                return true;
            } });
    }

    void init()
    {
        // Every test starts signed in; clearing the recorder drops any message the sign-in left
        // queued.
        signIn();
        m_window.clear();
    }

    void signInRequests_data()
    {
        QTest::addColumn<int>("useAutoLogin");
        QTest::addColumn<int>("expectedAuto");
        // Only -1 allows the automatic sign-in: -1 gives expectedAuto 1, while 1 and 0 both give
        // 0.
        QTest::newRow("-1 is true") << -1 << 1;
        QTest::newRow("1 is not") << 1 << 0;
        QTest::newRow("0") << 0 << 0;
    }

    void signInRequests()
    {
        QFETCH(int, useAutoLogin);
        QFETCH(int, expectedAuto);
        PollingClient client(*m_services, QString());
        QCOMPARE(client.Login(useAutoLogin), AgentBusContract::Done);
        QCOMPARE(client.Logout(), AgentBusContract::Done);
        // Login and Logout only post their requests; both arrive here, sign-in first.
        QCoreApplication::sendPostedEvents(&m_window);
        QCOMPARE(m_window.messages.size(), 2);
        QVERIFY(m_window.messages[0].signIn);
        QCOMPARE(m_window.messages[0].allowAutoSignIn, expectedAuto == 1);
        QVERIFY(!m_window.messages[1].signIn);
    }

    void signedInIsMinusOne()
    {
        PollingClient client(*m_services, QString());
        // Seeded with 7 so an answer that leaves the value unchanged would fail both checks.
        int loggedIn = 7;
        QCOMPARE(client.IsLoggedIn(loggedIn), AgentBusContract::Done);
        QCOMPARE(loggedIn, -1);
        m_session.signOutClear();
        QCOMPARE(client.IsLoggedIn(loggedIn), AgentBusContract::Done);
        QCOMPARE(loggedIn, 0);
    }

    void newFolderJoinsTheSession()
    {
        PollingClient client(*m_services, QString());
        const QString uuid = createFolder(client, u"Trip to Lisbon"_s);
        QVERIFY(!uuid.isEmpty());
        QVERIFY(text(client, &PollingClient::GetFolders).contains(uuid));

        QString found;
        // The uuid is given in upper case and still found, so the lookup does not depend on case.
        QCOMPARE(client.GetFolder(uuid.toUpper(), found), AgentBusContract::Done);
        FolderRecord folder;
        QVERIFY(folder.fromText(found));
        QCOMPARE(folder.uuid, uuid);
        QCOMPARE(folder.name, u"Trip to Lisbon"_s);

        QString none = u"untouched"_s;
        // An unknown folder still gives Done, and the out value keeps what it held.
        QCOMPARE(client.GetFolder(u"no-such-folder"_s, none), AgentBusContract::Done);
        QCOMPARE(none, u"untouched"_s);
    }

    void refusedTextsReachNoService_data()
    {
        QTest::addColumn<QString>("folderText");
        QTest::addColumn<QString>("membersText");
        const QString folder = u"<f n=\"Trip\"/>"_s;
        const QString members = u"<?xml version='1.0'?><Members><m e=\"bo@example.org\"/></Members>"_s;
        // Each row gives a folder text and a member text that must both be refused; this row swaps
        // the two kinds, so each is the other's valid shape.
        QTest::newRow("each other's texts") << members << folder;
        QTest::newRow("a list around the record")
            << u"<folders><f n=\"Inner\"/></folders>"_s << u"<x>"_s + members + u"</x>"_s;
        QTest::newRow("not XML") << u"<f n=\"open"_s << u"<Members><m"_s;
        QTest::newRow("empty") << QString() << QString();
        // Both texts declare an entity in a DOCTYPE, which must be refused even though the rest is
        // well formed.
        QTest::newRow("entities") << u"<!DOCTYPE f [<!ENTITY x \"y\">]><f n=\"&x;\"/>"_s
                                  << u"<!DOCTYPE Members [<!ENTITY x \"y\">]><Members/>"_s;
    }

    void refusedTextsReachNoService()
    {
        QFETCH(QString, folderText);
        QFETCH(QString, membersText);
        PollingClient client(*m_services, QString());
        // An unchanged count shows the refusal happens before any service client is made, and
        // LastErrorMessage stays empty.
        const int clientsBefore = m_clientsMade;
        QString created = u"untouched"_s;
        QCOMPARE(client.CreateServiceFolder(folderText, created), AgentBusContract::Failed);
        QCOMPARE(created, u"untouched"_s);
        QCOMPARE(client.SetMembers(u"any"_s, membersText), AgentBusContract::Failed);
        QCOMPARE(m_clientsMade, clientsBefore);
        QCOMPARE(text(client, &PollingClient::LastErrorMessage), QString());
    }

    // A member list far longer than any folder's is refused unread, with the reason: reading it whole
    // would cost many times its size.
    void longMemberListIsRefusedUnread()
    {
        const QString member = u"<m e=\"someone@example.org\"/>"_s;
        QString members = u"<Members>"_s;
        // About 4 Mi characters of repeated member entries, 8 MiB as UTF-16 text, far past any
        // list the checks accept.
        while (members.size() < 4 * 1024 * 1024)
            members += member;
        members += u"</Members>"_s;
        PollingClient client(*m_services, QString());
        const int clientsBefore = m_clientsMade;
        const long peakBefore = peakMemoryKb();
        QCOMPARE(client.SetMembers(u"any"_s, members), AgentBusContract::Failed);
        QCOMPARE(m_clientsMade, clientsBefore);
        QVERIFY(text(client, &PollingClient::LastErrorMessage).contains(u"too long"_s));
        // 64 * 1024 KB is 64 MiB; reading the whole list would push the peak well past that.
        QVERIFY2(peakMemoryKb() - peakBefore < 64 * 1024,
            qPrintable(u"peak memory grew by %1 KB"_s.arg(peakMemoryKb() - peakBefore)));
    }

    void membersRoundTrip()
    {
        PollingClient client(*m_services, QString());
        const QString uuid = createFolder(client, u"Shared"_s);
        QVERIFY(!uuid.isEmpty());
        const QString members = u"<Members><m e=\"bo@example.org\"/><m e=\"cy@example.org\"/></Members>"_s;
        QCOMPARE(client.SetMembers(uuid, members), AgentBusContract::Done);
        FolderRecord folder;
        QVERIFY(m_session.findFolder(uuid, folder));
        // The session's copy of the folder is updated with the count of members just set.
        QCOMPARE(folder.memberCount, 2);
        QString stored;
        QCOMPARE(client.GetMembers(uuid, stored), AgentBusContract::Done);
        QVERIFY(stored.contains(u"bo@example.org"_s));
        QVERIFY(stored.contains(u"cy@example.org"_s));
    }

    void eachInstanceKeepsItsOwnError()
    {
        PollingClient failing(*m_services, QString());
        PollingClient other(*m_services, QString());
        QString members;
        // Both instances share one Services set, yet the failure's reason stays with the instance
        // that failed, while MessageText reads the same on both.
        QCOMPARE(failing.GetMembers(u"no-such-folder"_s, members), AgentBusContract::Failed);
        const QString reason = text(failing, &PollingClient::LastErrorMessage);
        QVERIFY(!reason.isEmpty());
        QCOMPARE(text(other, &PollingClient::LastErrorMessage), QString());
        QCOMPARE(text(other, &PollingClient::MessageText), text(failing, &PollingClient::MessageText));

        // A started upload leaves the older reason in place; a new service call clears it.
        const QString uuid = createFolder(other, u"Uploads"_s);
        int uploadId = 0;
        QCOMPARE(failing.UploadStart(uuid, uploadId), AgentBusContract::Done);
        QCOMPARE(failing.UploadFile(uploadId, writeFile(u"a.txt"_s, "a"), {}, u"<document n=\"a.txt\"/>"_s, 0),
            AgentBusContract::Done);
        QCOMPARE(failing.GetMembers(u"no-such-folder"_s, members), AgentBusContract::Failed);
        QCOMPARE(failing.UploadEnd(uploadId), AgentBusContract::Done);
        QCOMPARE(text(failing, &PollingClient::LastErrorMessage), reason);
        // The upload table runs the ended job later, so the count is polled rather than read at
        // once.
        QTRY_COMPARE(m_jobsRun, 1);
        // A successful service call clears the older reason.
        QVERIFY(!createFolder(failing, u"Cleared"_s).isEmpty());
        QCOMPARE(text(failing, &PollingClient::LastErrorMessage), QString());
    }

    void uploadItemsMustBeFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("result");
        // Only the last row, an existing regular file given by its absolute path, is accepted.
        QTest::newRow("empty") << QString() << int(AgentBusContract::Failed);
        QTest::newRow("relative") << u"docs/a.txt"_s << int(AgentBusContract::Failed);
        QTest::newRow("folder") << m_files.path() << int(AgentBusContract::Failed);
        QTest::newRow("device") << u"/dev/zero"_s << int(AgentBusContract::Failed);
        // A named pipe created by the test; it exists but is no regular file.
        QTest::newRow("pipe") << m_files.filePath(u"pipe"_s) << int(AgentBusContract::Failed);
        QTest::newRow("missing") << m_files.filePath(u"missing.txt"_s) << int(AgentBusContract::Failed);
        QTest::newRow("file") << m_files.filePath(u"file.txt"_s) << int(AgentBusContract::Done);
    }

    void uploadItemsMustBeFiles()
    {
        QFETCH(QString, path);
        QFETCH(int, result);
        QVERIFY(!writeFile(u"file.txt"_s, "text").isEmpty());
        // The pipe is made once and kept for the later rows, since mkfifo fails on an existing
        // path.
        QVERIFY(QFile::exists(m_files.filePath(u"pipe"_s))
            || mkfifo(QFile::encodeName(m_files.filePath(u"pipe"_s)), 0600) == 0);
        PollingClient client(*m_services, QString());
        int uploadId = 0;
        QCOMPARE(client.UploadStart(createFolder(client, u"Items"_s), uploadId), AgentBusContract::Done);
        QCOMPARE(client.UploadFile(uploadId, path, {}, u"<document n=\"a\"/>"_s, 0), result);
        // An error text is left exactly when the file is refused.
        QCOMPARE(text(client, &PollingClient::LastErrorMessage).isEmpty(), result == AgentBusContract::Done);
        // A link's address is no path.
        QCOMPARE(client.UploadFile(uploadId, u"http://example.com/"_s, {}, u"<document n=\"l\"/>"_s, -1),
            AgentBusContract::Done);
    }

    void cancelledUploadIsGone()
    {
        QVERIFY(!writeFile(u"file.txt"_s, "text").isEmpty());
        PollingClient client(*m_services, QString());
        int uploadId = 0;
        QCOMPARE(client.UploadStart(createFolder(client, u"Dropped"_s), uploadId), AgentBusContract::Done);
        QCOMPARE(client.UploadFile(uploadId, m_files.filePath(u"file.txt"_s), {}, u"<document n=\"a\"/>"_s, 0),
            AgentBusContract::Done);
        QCOMPARE(client.UploadCancel(uploadId), AgentBusContract::Done);
        // Nothing of it can be ended or added to any more.
        QCOMPARE(client.UploadEnd(uploadId), AgentBusContract::Failed);
        QCOMPARE(client.UploadFile(uploadId, m_files.filePath(u"file.txt"_s), {}, {}, 0), AgentBusContract::Failed);
        // Cancelling twice fails too: the first cancel removed the job.
        QCOMPARE(client.UploadCancel(uploadId), AgentBusContract::Failed);
        QVERIFY(!text(client, &PollingClient::LastErrorMessage).isEmpty());
    }

    void unknownJobHandlesAreRefused()
    {
        PollingClient client(*m_services, QString());
        // 424242 is a handle never handed out; no call on it may succeed or post a message.
        QCOMPARE(client.UploadFile(424242, u"/etc/hostname"_s, {}, {}, 0), AgentBusContract::Failed);
        QCOMPARE(client.UploadEnd(424242), AgentBusContract::Failed);
        QCOMPARE(client.GrabURL(424242, u"/etc/hostname"_s, u"n"_s, {}, {}, 0), AgentBusContract::Failed);
        QCOMPARE(client.GrabEnd(424242), AgentBusContract::Failed);
        QCOMPARE(client.GrabCancel(424242), AgentBusContract::Failed);
        // Handle 0 is never a real job: ending it fails, while cancelling it reports Done, and
        // neither reaches the main window.
        QCOMPARE(client.GrabEnd(0), AgentBusContract::Failed);
        QCOMPARE(client.GrabCancel(0), AgentBusContract::Done);
        QCoreApplication::sendPostedEvents(&m_window);
        QVERIFY(m_window.messages.isEmpty());
    }

    void folderPages_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("no extras") << QString() << QString();
        // Extra text is appended to the folder's page address after "&", as the expected suffix
        // shows.
        QTest::newRow("extras") << u"view=slides"_s << u"&view=slides"_s;
    }

    void folderPages()
    {
        QFETCH(QString, extra);
        QFETCH(QString, suffix);
        PollingClient client(*m_services, QString());
        QString page;
        // The address is taken before clearing, so the opened page can be compared with it plus
        // the suffix.
        QCOMPARE(client.ServiceFolderURL(u"f-1"_s, page), AgentBusContract::Done);
        QVERIFY(page.startsWith(m_service.baseAddress()));
        m_openedPages.clear();
        QCOMPARE(client.GotoFolder(u"f-1"_s, extra), AgentBusContract::Done);
        QCOMPARE(m_openedPages, QStringList { page + suffix });
    }

    void grabJobsAreHandedOver()
    {
        PollingClient client(*m_services, QString());
        int grabId = 0;
        QCOMPARE(client.GrabStart(grabId), AgentBusContract::Done);
        QVERIFY(grabId != 0);
        // The last argument decides whether the item is a link: -1 gives a link with no address,
        // while 0 and 1 both give a non-link.
        QCOMPARE(client.GrabURL(grabId, u"http://example.org/a"_s, u"A page"_s, u"about a"_s, {}, -1),
            AgentBusContract::Done);
        QCOMPARE(client.GrabURL(grabId, u"/home/ann/Notes.v2.HTM"_s, u"Notes"_s, {}, u"http://example.org/"_s, 0),
            AgentBusContract::Done);
        QCOMPARE(client.GrabURL(grabId, u"/home/ann/photo.jpg"_s, u"Photo"_s, {}, {}, 1), AgentBusContract::Done);
        QCOMPARE(client.GrabEnd(grabId), AgentBusContract::Done);
        QCOMPARE(client.GrabEnd(grabId), AgentBusContract::Failed); // no longer open

        QCoreApplication::sendPostedEvents(&m_window);
        QCOMPARE(m_window.grabJobs.size(), 1);
        const QList<GrabItem> items = m_window.grabJobs.first().items;
        QCOMPARE(items.size(), 3);
        QVERIFY(items[0].link);
        QCOMPARE(items[0].address, QString());
        QCOMPARE(items[0].sourceAddress, u"http://example.org/a"_s);
        QCOMPARE(items[0].description, u"about a"_s);
        // A page file is uploaded from a fresh copy in the cache; other files from where they are.
        QCOMPARE(items[1].address, u"/home/ann/Notes.v2.HTM"_s);
        // The upper-case ".HTM" name is still taken as a page, so it is copied into the cache
        // folder while keeping its original address.
        QVERIFY(items[1].savePath.startsWith(AgentSettings::instance().cacheFolder()));
        QCOMPARE(items[1].sourceAddress, u"http://example.org/"_s);
        QCOMPARE(items[1].name, u"Notes"_s);
        QVERIFY(!items[2].link); // 1 is not true
        QCOMPARE(items[2].savePath, u"/home/ann/photo.jpg"_s);
    }

    void signedOutGrabsAskForSignIn()
    {
        // Signed out before the client is made; the grab job can still be opened and filled.
        m_session.signOutClear();
        PollingClient client(*m_services, QString());
        int grabId = 0;
        QCOMPARE(client.GrabStart(grabId), AgentBusContract::Done);
        QCOMPARE(client.GrabURL(grabId, u"/tmp/a.txt"_s, u"a"_s, {}, {}, 0), AgentBusContract::Done);
        // The caller hears that nothing was taken, and why.
        QCOMPARE(client.GrabEnd(grabId), AgentBusContract::Failed);
        QString error;
        client.LastErrorMessage(error);
        QVERIFY2(error.contains(u"signed in"_s), qPrintable(error));
        QCOMPARE(client.GrabFile(writeFile(u"b.txt"_s, "b"), {}, u"b"_s), AgentBusContract::Failed);
        QCoreApplication::sendPostedEvents(&m_window);
        QVERIFY(m_window.grabJobs.isEmpty());
        // Two sign-in requests after the two refused grabs, neither allowing the automatic
        // sign-in.
        QCOMPARE(m_window.messages.size(), 2);
        for (const auto& message : m_window.messages) {
            QVERIFY(message.signIn);
            QVERIFY(!message.allowAutoSignIn);
        }
    }

    void grabbedFilesMustBeFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QString() << u"full path"_s;
        QTest::newRow("relative") << u"docs/a.txt"_s << u"full path"_s;
        QTest::newRow("missing") << m_files.filePath(u"missing.txt"_s) << u"does not exist"_s;
        QTest::newRow("folder") << m_files.path() << u"is none"_s;
        QTest::newRow("device") << u"/dev/null"_s << u"is none"_s;
        // A symbolic link with an image name pointing at /dev/zero; it is refused by what it
        // points to, not by its name.
        QTest::newRow("link to a device") << m_files.filePath(u"zero.jpg"_s) << u"is none"_s;
        QTest::newRow("file") << m_files.filePath(u"file.txt"_s) << QString();
    }

    void grabbedFilesMustBeFiles()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QVERIFY(!writeFile(u"file.txt"_s, "text").isEmpty());
        QVERIFY(QFile::exists(m_files.filePath(u"zero.jpg"_s))
            || QFile::link(u"/dev/zero"_s, m_files.filePath(u"zero.jpg"_s)));
        PollingClient client(*m_services, QString());
        QCOMPARE(client.GrabFile(path, {}, u"grabbed"_s),
            reason.isEmpty() ? AgentBusContract::Done : AgentBusContract::Failed);
        const QString error = text(client, &PollingClient::LastErrorMessage);
        QVERIFY2(reason.isEmpty() ? error.isEmpty() : error.contains(reason), qPrintable(error));
        QCoreApplication::sendPostedEvents(&m_window);
        QCOMPARE(m_window.grabJobs.size(), reason.isEmpty() ? 1 : 0);
    }

    void grabJobsBelongToTheirClient()
    {
        // The second argument is the bus name of the caller; instances with the same name share
        // the jobs, another name cannot touch them.
        PollingClient ann(*m_services, u":1.100"_s);
        PollingClient annAgain(*m_services, u":1.100"_s); // another instance of the same connection
        PollingClient bob(*m_services, u":1.200"_s);
        int grabId = 0;
        QCOMPARE(ann.GrabStart(grabId), AgentBusContract::Done);
        const QString file = writeFile(u"owned.txt"_s, "owned");
        QCOMPARE(bob.GrabURL(grabId, file, u"n"_s, {}, {}, 0), AgentBusContract::Failed);
        QCOMPARE(bob.GrabCancel(grabId), AgentBusContract::Failed);
        QCOMPARE(bob.GrabEnd(grabId), AgentBusContract::Failed);
        QCOMPARE(annAgain.GrabURL(grabId, file, u"n"_s, {}, {}, 0), AgentBusContract::Done);
        QCOMPARE(ann.GrabEnd(grabId), AgentBusContract::Done);
        QCoreApplication::sendPostedEvents(&m_window);
        QCOMPARE(m_window.grabJobs.size(), 1);
        QCOMPARE(m_window.grabJobs.first().items.size(), 1);

        // A client that leaves the bus leaves no job behind.
        QCOMPARE(bob.GrabStart(grabId), AgentBusContract::Done);
        // Stands for the bus reporting that this caller left; its open jobs are dropped.
        m_grabs->dropJobsOf(u":1.200"_s);
        QCOMPARE(bob.GrabCancel(grabId), AgentBusContract::Failed);
    }

    void grabsAreBounded()
    {
        PollingClient client(*m_services, u":1.300"_s);
        const QString file = writeFile(u"bounded.txt"_s, "bounded");
        // One character over the limit, enough to be refused.
        const QString longText(GrabRequests::maxTextLength + 1, u'x');
        const auto refused = [&client](int result, const QString& words) {
            const QString error = text(client, &PollingClient::LastErrorMessage);
            return result == AgentBusContract::Failed && error.contains(words);
        };
        QVERIFY(refused(client.GrabFile(file, longText, u"n"_s), u"too long"_s));
        QVERIFY(refused(client.GrabWebAddress(longText, u"n"_s, 0), u"too long"_s));
        QVERIFY(refused(client.GrabHTMLMorsel(file, {}, longText, 0, 0), u"too long"_s));

        QList<int> ids;
        // Fills this caller's quota of open jobs, so the next GrabStart is refused and leaves
        // grabId at 0.
        for (int i = 0; i < GrabRequests::maxOpenJobsPerClient; ++i) {
            int grabId = 0;
            QCOMPARE(client.GrabStart(grabId), AgentBusContract::Done);
            ids << grabId;
        }
        int grabId = 0;
        QVERIFY(refused(client.GrabStart(grabId), u"Too many"_s));
        QCOMPARE(grabId, 0);
        QVERIFY(refused(client.GrabURL(ids.first(), longText, u"n"_s, {}, {}, 0), u"too long"_s));
        // A job takes exactly maxJobItems items; one more is refused with "full".
        for (int i = 0; i < GrabRequests::maxJobItems; ++i)
            QCOMPARE(client.GrabURL(ids.first(), file, u"n"_s, {}, {}, 0), AgentBusContract::Done);
        QVERIFY(refused(client.GrabURL(ids.first(), file, u"n"_s, {}, {}, 0), u"full"_s));
        // Every job is cancelled rather than ended, so none is handed to the main window.
        for (const int id : ids)
            QCOMPARE(client.GrabCancel(id), AgentBusContract::Done);
        QCoreApplication::sendPostedEvents(&m_window);
        QVERIFY(m_window.grabJobs.isEmpty());
    }

    void headlessCallsThatNeedAWindowFail_data()
    {
        QTest::addColumn<bool>("needsDialog");
        QTest::addColumn<QString>("grabError");
        QTest::newRow("sign-in would need the dialog") << true << u"sign-in window"_s;
        QTest::newRow("signs in by itself") << false << u"upload window"_s;
    }

    void headlessCallsThatNeedAWindowFail()
    {
        QFETCH(bool, needsDialog);
        QFETCH(QString, grabError);
        m_session.signOutClear();
        QList<bool> asked;
        // The hook decides whether a sign-in would need the dialog; asked records the
        // allowAutoSignIn value it was called with.
        m_services->headlessNeedsSignInDialog = [&](bool allowAutoSignIn) {
            asked << allowAutoSignIn;
            return needsDialog;
        };
        // Restores the hook even when a failed check returns from the test early, so later tests
        // run without it.
        const auto restore = qScopeGuard([this] { m_services->headlessNeedsSignInDialog = {}; });
        PollingClient client(*m_services, QString());
        const auto lastError = [&client] { return text(client, &PollingClient::LastErrorMessage); };

        // Login(-1) asks the hook with true; it fails with a reason naming the display only when
        // the dialog would be needed.
        QCOMPARE(client.Login(-1), needsDialog ? AgentBusContract::Failed : AgentBusContract::Done);
        QCOMPARE(asked, QList<bool> { true });
        QCOMPARE(lastError().contains(u"without a display"_s), needsDialog);
        if (needsDialog)
            QVERIFY(lastError().contains(u"sign-in window"_s));

        int grabId = 0;
        QCOMPARE(client.GrabStart(grabId), AgentBusContract::Done);
        QCOMPARE(client.GrabURL(grabId, u"/tmp/a.txt"_s, u"a"_s, {}, {}, 0), AgentBusContract::Done);
        QCOMPARE(client.GrabEnd(grabId), AgentBusContract::Failed);
        // The reason names the sign-in window when signing in needs the dialog, and the upload
        // window when it does not.
        QVERIFY(lastError().contains(grabError));
        QCOMPARE(client.GrabCancel(grabId), AgentBusContract::Failed); // dropped, not left open
        QCOMPARE(client.GrabFile(u"/tmp/b.txt"_s, {}, u"b"_s), AgentBusContract::Failed);
        QCOMPARE(client.GrabNote(), AgentBusContract::Failed);
        QCOMPARE(client.GrabWebAddress(u"http://example.org/p"_s, u"Page"_s, 0), AgentBusContract::Failed);
        QCOMPARE(client.GrabHTMLMorsel(u"/tmp/m.htm"_s, {}, u"Morsel"_s, 1, 1), AgentBusContract::Failed);
        QVERIFY(lastError().contains(grabError));

        // Only a sign-in that can go ahead without a window reaches the main window.
        QCoreApplication::sendPostedEvents(&m_window);
        QVERIFY(m_window.grabJobs.isEmpty());
        // A sign-in the hook allows without a dialog is posted once; the refused grabs post no
        // further message.
        QCOMPARE(m_window.messages.size(), needsDialog ? 0 : 1);
    }

    void oneItemGrabs()
    {
        PollingClient client(*m_services, QString());
        QCOMPARE(client.GrabWebAddress(u"http://example.org/p"_s, u"Page"_s, 0), AgentBusContract::Done);
        // -1 makes this item a link, so it has no saved file, unlike the page above, which is
        // saved as ".htm".
        QCOMPARE(client.GrabWebAddress(u"http://example.org/l"_s, u"Link"_s, -1), AgentBusContract::Done);
        QCOMPARE(client.GrabHTMLMorsel(u"/tmp/m.htm"_s, u"http://example.org/m"_s, u"Morsel"_s, 320, 200),
            AgentBusContract::Done);
        QCOMPARE(client.GrabNote(), AgentBusContract::Done);
        QCoreApplication::sendPostedEvents(&m_window);
        QCOMPARE(m_window.grabJobs.size(), 4);
        const GrabItem page = m_window.grabJobs[0].items.first();
        QVERIFY(page.webPage && !page.link);
        QVERIFY(page.savePath.endsWith(u".htm"_s));
        const GrabItem link = m_window.grabJobs[1].items.first();
        QVERIFY(link.link && !link.webPage);
        QCOMPARE(link.savePath, QString());
        const GrabItem morsel = m_window.grabJobs[2].items.first();
        QCOMPARE(morsel.savePath, u"/tmp/m.htm"_s);
        // The morsel keeps its own file and the width and height it was given.
        QCOMPARE(morsel.width, 320);
        QCOMPARE(morsel.height, 200);
        const GrabItem note = m_window.grabJobs[3].items.first();
        QVERIFY(note.note);
        QCOMPARE(note.name, u"My Note"_s);
        QFile noteFile(note.savePath);
        QVERIFY(noteFile.open(QIODevice::ReadOnly));
        // The note file starts with the UTF-8 byte order mark, EF BB BF, followed by the
        // placeholder text.
        QCOMPARE(noteFile.readAll(), QByteArray("\xEF\xBB\xBFWrite your note here..."));
    }
};

QTEST_MAIN(TestPollingClient)
#include "tst_pollingclient.moc"
