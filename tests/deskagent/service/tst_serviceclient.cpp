#include "cannedpeer.h"
#include "core/folderlist.h"
#include "core/memberlist.h"
#include "core/profilelists.h"
#include "localserviceprocess.h"
#include "service/agentstrings.h"
#include "service/serviceclient.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <httplib.h>

namespace {

const QString ann = QStringLiteral("ann@example.org");
const QString password = QStringLiteral("s3cret");

MemberList members(const QStringList& addresses)
{
    MemberList list;
    for (const QString& address : addresses) {
        MemberRecord member;
        member.email = address;
        list.items.append(member);
    }
    return list;
}

}

class TestServiceClient : public QObject {
    Q_OBJECT

private:
    LocalServiceProcess m_service { { QStringLiteral("--test-faults") } };
    QString m_token;
    QString m_folder;

    ServiceClient client() const
    {
        return ServiceClient(
            { m_service.baseAddress() + QStringLiteral("services/WebCratesWS"), {}, {} }, [this] { return m_token; });
    }

    std::string get(const QString& path) const
    {
        httplib::Client http("127.0.0.1", m_service.port());
        const auto reply = http.Get(path.toStdString());
        return reply ? reply->body : std::string();
    }

    QString lastRequest() const { return QString::fromStdString(get(QStringLiteral("/_test/last-request"))); }

    // The bytes the service keeps for a document's file, fetched the way a visitor would.
    QByteArray storedFile(const QString& fileName) const
    {
        const QString page
            = QString::fromStdString(get(QStringLiteral("/webfolder/%1/?token=%2").arg(m_folder, m_token)));
        const auto link = QRegularExpression(
            QStringLiteral("href=\"(/files/\\d+/%1)[^\"]*\"").arg(QRegularExpression::escape(fileName)))
                              .match(page);
        return link.hasMatch() ? QByteArray::fromStdString(get(link.captured(1) + QStringLiteral("?token=") + m_token))
                               : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(ann, password));
        QVERIFY(m_service.runAdmin({ QStringLiteral("--set-notice"), ann, QStringLiteral("Hello Ann"),
            QStringLiteral("http://notice.example.org/?id=1") }));
        QVERIFY(m_service.runAdmin({ QStringLiteral("--set-version"), ann, QStringLiteral("2.000"),
            QStringLiteral("Get the new one"), QStringLiteral("http://example.org/get") }));
        QVERIFY(m_service.runAdmin({ QStringLiteral("--set-tags"), ann, QStringLiteral("sea sun") }));
        QVERIFY(m_service.runAdmin({ QStringLiteral("--set-kin"), ann, QStringLiteral("Bob=http://bob"),
            QStringLiteral("Cy=http://cy;Di=http://di") }));
    }

    void signInReadsTheWholeAnswer()
    {
        ServiceClient signIn = client();
        QVERIFY(signIn.login(ann, password, QString(), QString()));
        m_token = signIn.token();
        QVERIFY(!m_token.isEmpty());
        QCOMPARE(signIn.messageText(), QStringLiteral("Hello Ann"));
        QCOMPARE(signIn.messageAddress(), QStringLiteral("http://notice.example.org/?id=1"));
        QVERIFY(!signIn.lastMessagesTime().isEmpty());
        QVERIFY(signIn.foldersChanged());
        QVERIFY(!signIn.foldersChangeTime().isEmpty());
        QCOMPARE(signIn.popularTags(), QStringLiteral("sea sun"));
        QCOMPARE(signIn.versionNotice().version, QStringLiteral("2.000"));
        QCOMPARE(signIn.versionNotice().downloadAddress, QStringLiteral("http://example.org/get"));
        QVERIFY(signIn.hasNewerVersion());
        ProfileLists kin;
        QVERIFY(kin.fromText(signIn.profileText()));
        QCOMPARE(kin.newEntries.size(), 1);
        QCOMPARE(kin.popularEntries.at(1).address, QStringLiteral("http://di"));
        QVERIFY(!lastRequest().contains(m_token));
    }

    void foldersTravelOnlyWhenChanged()
    {
        ServiceClient create = client();
        FolderRecord folder;
        folder.name = QStringLiteral("Holiday & more");
        folder.description = QStringLiteral("Summer");
        folder.info.tags = QStringLiteral("beach");
        QVERIFY(create.createNewFolder(folder));
        QVERIFY(!folder.uuid.isEmpty());
        QVERIFY(create.foldersChanged());
        m_folder = folder.uuid;

        ServiceClient first = client();
        QVERIFY(first.login(ann, password, QString(), QString()));
        QCOMPARE(first.foldersChangeTime(), create.foldersChangeTime());
        const FolderList& folders = first.folders();
        QCOMPARE(folders.items.size(), 1);
        QCOMPARE(folders.items.first().name, folder.name);
        QCOMPARE(folders.items.first().info.tags, QStringLiteral("beach"));
        QVERIFY(folders.items.first().mine);

        ServiceClient again = client();
        QVERIFY(again.login(ann, password, first.foldersChangeTime(), first.lastMessagesTime()));
        QVERIFY(!again.foldersChanged());
        QVERIFY(again.folders().items.isEmpty());
        QVERIFY2(again.messageText().isEmpty(), "a notice already seen is not sent again");
        m_token = again.token();
    }

    void membersAreSetAndRead()
    {
        ServiceClient set = client();
        int count = -1;
        QVERIFY(set.setMembers(
            m_folder, members({ QStringLiteral("bo@example.org"), QStringLiteral("cy@example.org") }), count));
        QCOMPARE(count, 2);
        MemberList read;
        QVERIFY(client().getMembers(m_folder, read));
        QCOMPARE(read.items.size(), 3);
        QCOMPARE(read.items.first().email, ann);
        QVERIFY(read.items.first().owner);
        QVERIFY(!read.items.at(1).owner);

        QVERIFY(set.setMembers(m_folder, MemberList(), count));
        QCOMPARE(count, 0);
        QVERIFY(lastRequest().contains(QStringLiteral("xsd:string[0]\"></soapenc:Array>")));
    }

    void setMembersReadsACountLeniently_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("count");
        QTest::newRow("number") << QStringLiteral("  7 members") << 7;
        QTest::newRow("not a number") << QStringLiteral("seven") << 0;
    }

    void setMembersReadsACountLeniently()
    {
        QFETCH(QString, answer);
        QFETCH(int, count);
        CannedPeer peer(CannedPeer::resultEnvelope(answer));
        ServiceClient set({ peer.endPointUrl(), {}, {} }, [] { return QString(); });
        int newCount = -1;
        QVERIFY(set.setMembers(QStringLiteral("F"), MemberList(), newCount));
        QCOMPARE(newCount, count);
    }

    // "FileData" travels compressed only when that makes it shorter; the sizes are always the originals.
    void batchedFilesAreStoredExactly_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("compressedFlag");
        QTest::newRow("shrinks") << QByteArray("hello hello hello hello hello hello hello hello ").repeated(50)
                                 << QStringLiteral("1");
        QByteArray noise(4000, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        QTest::newRow("does not shrink") << noise << QStringLiteral("0");
    }

    void batchedFilesAreStoredExactly()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, compressedFlag);
        const QString name = QStringLiteral("batch-%1.bin").arg(compressedFlag);
        ServiceClient upload = client();
        QString uploadId;
        QVERIFY(upload.uploadStart(name, name, m_folder, data.size() + 3, uploadId));
        QVERIFY(!uploadId.isEmpty());
        QVERIFY(upload.uploadMultipleFiles(
            uploadId, { name, name + QStringLiteral(".qz_thumb") }, { qint32(data.size() - 3), 3 }, data));
        const QString request = lastRequest();
        QVERIFY(request.contains(QStringLiteral("<Compressed>%1</Compressed>").arg(compressedFlag)));
        QVERIFY(request.contains(QStringLiteral("<Item>%1</Item><Item>3</Item>").arg(data.size() - 3)));
        QVERIFY(upload.uploadEnd(uploadId, QStringLiteral("<document n=\"%1\" nm=\"0\" mi=\"0\"/>").arg(name)));
        QCOMPARE(storedFile(name), data.left(data.size() - 3));
        QCOMPARE(storedFile(name + QStringLiteral(".qz_thumb")), data.right(3));
    }

    void faultsBecomeTheLastError()
    {
        ServiceClient check = client();
        QVERIFY(!check.uploadCheckFileNames({ QStringLiteral("a/b.txt") }, m_folder));
        QVERIFY(check.lastError().contains(QStringLiteral("a/b.txt")));
        QVERIFY(check.uploadCheckFileNames({ QStringLiteral("fine.txt") }, m_folder));
        QVERIFY2(check.lastError().isEmpty(), "a later operation clears the error");

        QVERIFY(!check.uploadCheckFileNames({ QString() }, m_folder));
        const QString earlier = check.lastError();
        QVERIFY(!earlier.isEmpty());
        QString uploadId;
        ServiceClient other = client();
        QVERIFY(other.uploadStart(QStringLiteral("x"), QStringLiteral("x"), m_folder, 0, uploadId));
        QVERIFY(check.uploadCancel(uploadId));
        QCOMPARE(check.lastError(), earlier); // cancelling never clears an earlier error
    }

    void linksAreStored()
    {
        ServiceClient link = client();
        QVERIFY(link.uploadLink(
            QStringLiteral("<document n=\"Example\" nm=\"1\" mi=\"0\"><s>http://example.org/</s></document>"),
            m_folder));
        const QString page
            = QString::fromStdString(get(QStringLiteral("/webfolder/%1/?token=%2").arg(m_folder, m_token)));
        QVERIFY(page.contains(QStringLiteral("http://example.org/")));
    }

    void unusableSignInAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("empty") << QString();
        QTest::newRow("not xml") << QStringLiteral("<Login><Token>abc");
        QTest::newRow("other element") << QStringLiteral("<cf><Token>abc</Token></cf>");
        QTest::newRow("empty token") << QStringLiteral("<Login><Token></Token></Login>");
        QTest::newRow("entity tricks") << QStringLiteral(
            "<!DOCTYPE Login [<!ENTITY t \"abc\">]><Login><Token>&t;</Token></Login>");
    }

    void unusableSignInAnswers()
    {
        QFETCH(QString, answer);
        CannedPeer peer(CannedPeer::resultEnvelope(answer));
        ServiceClient signIn({ peer.endPointUrl(), {}, {} }, [] { return QString(); });
        QVERIFY(!signIn.login(ann, password, QString(), QString()));
        QVERIFY(signIn.lastError().isEmpty());
        QVERIFY(signIn.token().isEmpty());
    }

    // One folder record far too long for a record, or nested too deep to read, costs only itself.
    void unreadableFoldersAreSkipped()
    {
        const QString answer = QStringLiteral("<Login><Token>T</Token><FoldersChangeTime>5</FoldersChangeTime><Folders>"
                                              "<f n=\"A\" u=\"U-A\" my=\"1\"><info/></f><f n=\"huge\" Desc=\"")
            + QString(20 * 1024 * 1024, u'd') + QStringLiteral("\" u=\"U-H\"/><f n=\"deep\" u=\"U-D\">")
            + QStringLiteral("<x>").repeated(100) + QStringLiteral("</x>").repeated(100)
            + QStringLiteral("</f><f n=\"B\" u=\"U-B\"/></Folders><Tags><t>sea</t></Tags></Login>");
        CannedPeer peer(CannedPeer::resultEnvelope(answer));
        ServiceClient signIn({ peer.endPointUrl(), {}, {} }, [] { return QString(); });
        QVERIFY(signIn.login(ann, password, QString(), QString()));
        QCOMPARE(signIn.token(), QStringLiteral("T"));
        QStringList names;
        for (const FolderRecord& folder : signIn.folders().items)
            names << folder.name;
        QCOMPARE(names, QStringList({ QStringLiteral("A"), QStringLiteral("B") }));
        QCOMPARE(signIn.popularTags(), QStringLiteral("sea"));
    }

    // Without the web library nothing can be sent: the sign-in fails with the connection text and
    // names what is missing.
    void missingWebLibraryIsNamed()
    {
        const QString missing = QStringLiteral("/nonexistent/libcurl.so.4");
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VISTREL_CURL_LIBRARY"), missing);
        cli.setProcessEnvironment(environment);
        cli.start(
            qEnvironmentVariable("VISTREL_BIN_DIR") + QStringLiteral("/vistrel-cli"), { QStringLiteral("login"), ann });
        cli.write(password.toUtf8() + '\n');
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished());
        QCOMPARE(cli.exitCode(), 1);
        const QString error = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(error.contains(AgentStrings::text(AgentStrings::ConnectFailed)), qPrintable(error));
        QVERIFY2(error.contains(missing), qPrintable(error));
    }

    void wrongPasswordIsAccessDenied()
    {
        ServiceClient signIn = client();
        QVERIFY(!signIn.login(ann, QStringLiteral("guess"), QString(), QString()));
        QCOMPARE(signIn.lastError(), QStringLiteral("access denied"));
        QVERIFY(!lastRequest().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServiceClient)
#include "tst_serviceclient.moc"
