// The web service of the local service, spoken to over loopback like the agent does.
#include "localserviceprocess.h"
#include "servicetestclient.h"

#include <QDomDocument>
#include <QDomElement>
#include <QtTest>

#include <memory>

namespace {

const QString ann = QStringLiteral("ann@example.org");
const QString bob = QStringLiteral("bob@example.org");
const QString carol = QStringLiteral("carol@example.org");
const QString dave = QStringLiteral("dave@example.org");
const QString password = QStringLiteral("pass word ünïcode");

SoapParam p(const char* name, const QString& value) { return { QString::fromLatin1(name), value }; }
SoapParam ref(const char* name, const char* id) { return { QString::fromLatin1(name), QString::fromLatin1(id), true }; }

QList<SoapParam> loginParams(
    const QString& email, const QString& pass, const QString& foldersTime = {}, const QString& messagesTime = {})
{
    return { p("UserID", email), p("Password", pass), p("ClientVersion", QStringLiteral("1.108")),
        p("FoldersChangeTime", foldersTime), p("LastMessagesTime", messagesTime), p("ExtraInfo", {}) };
}

QDomElement loadResult(const HttpResult& result)
{
    QDomDocument doc;
    if (!doc.setContent(ServiceTestClient::resultText(result)))
        return {};
    return doc.documentElement();
}

QString child(const QDomElement& element, const char* path)
{
    QDomElement e = element;
    for (const QString& name : QString::fromLatin1(path).split(u'/'))
        e = e.firstChildElement(name);
    return e.text();
}

} // namespace

class TestServiceOperations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void login_data();
    void login();
    void loginAnswerReportsOnlyChanges();
    void loginCarriesAccountTexts();
    void tokenRefused_data();
    void tokenRefused();
    void expiredTokenRefused();
    void parameterShapeChecked_data();
    void parameterShapeChecked();
    void prefixesAreTheSendersChoice();
    void malformedRequest_data();
    void malformedRequest();
    void oversizedRequestRefused();
    void createNewFolder();
    void createNewFolderRefusals_data();
    void createNewFolderRefusals();
    void membersReplacedAndListed();
    void membersRights_data();
    void membersRights();
    void uploadCheckFileNames_data();
    void uploadCheckFileNames();
    void uploadStartNeedsAccess();
    void storedTextsLimited_data();
    void storedTextsLimited();
    void adminTextsLimited_data();
    void adminTextsLimited();

private:
    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<ServiceTestClient> m_client;
    QString m_annToken;
    QString m_annFolder;
};

void TestServiceOperations::initTestCase()
{
    m_service = std::make_unique<LocalServiceProcess>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->startError()));
    for (const QString& email : { ann, bob, carol, dave })
        QVERIFY(m_service->addUser(email, password));
    m_client = std::make_unique<ServiceTestClient>(m_service->baseAddress());
    m_annToken = m_client->login(ann, password);
    QVERIFY(!m_annToken.isEmpty());
    m_annFolder = m_client->createFolder(m_annToken, QStringLiteral("Ann's folder"));
    QVERIFY(!m_annFolder.isEmpty());
}

void TestServiceOperations::login_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password") << ann << password << true;
    QTest::newRow("address in other case") << QStringLiteral("ANN@Example.org") << password << true;
    QTest::newRow("wrong password") << ann << QStringLiteral("pass word") << false;
    QTest::newRow("empty password") << ann << QString() << false;
    QTest::newRow("unknown address") << QStringLiteral("nobody@example.org") << password << false;
}

void TestServiceOperations::login()
{
    QFETCH(QString, email);
    QFETCH(QString, pass);
    QFETCH(bool, accepted);
    const HttpResult result = m_client->soap(QStringLiteral("Login"), loginParams(email, pass));
    if (accepted) {
        QCOMPARE(result.status, 200L);
        const QDomElement login = loadResult(result);
        QCOMPARE(login.tagName(), QStringLiteral("Login"));
        QVERIFY(child(login, "Token").size() >= 32);
        QVERIFY(child(login, "Token") != m_annToken);
    } else {
        QCOMPARE(result.status, 500L);
        QCOMPARE(ServiceTestClient::faultString(result), QStringLiteral("access denied"));
    }
}

void TestServiceOperations::loginAnswerReportsOnlyChanges()
{
    const QDomElement first = loadResult(m_client->soap(QStringLiteral("Login"), loginParams(ann, password)));
    const QString foldersTime = child(first, "FoldersChangeTime");
    QVERIFY(!foldersTime.isEmpty());
    QVERIFY(!first.firstChildElement(QStringLiteral("Folders")).isNull());

    const QDomElement again = loadResult(m_client->soap(
        QStringLiteral("Login"), loginParams(ann, password, foldersTime, child(first, "LastMessagesTime"))));
    QCOMPARE(child(again, "FoldersChangeTime"), QString());
    QVERIFY(!again.firstChildElement(QStringLiteral("FoldersChangeTime")).isNull());
    QVERIFY(again.firstChildElement(QStringLiteral("Folders")).isNull());
    QVERIFY(!child(again, "Token").isEmpty());
}

void TestServiceOperations::loginCarriesAccountTexts()
{
    QVERIFY(m_service->runAdmin({ QStringLiteral("--set-notice"), carol, QStringLiteral("Maintenance <tonight> & more"),
        QStringLiteral("http://example.org/notice?a=1&b=2") }));
    QVERIFY(m_service->runAdmin({ QStringLiteral("--set-version"), carol, QStringLiteral("2.0"),
        QStringLiteral("A new version"), QStringLiteral("http://example.org/get") }));
    QVERIFY(m_service->runAdmin({ QStringLiteral("--set-tags"), carol, QStringLiteral("holiday family") }));
    QVERIFY(m_service->runAdmin({ QStringLiteral("--set-kin"), carol,
        QStringLiteral("Ann=http://example.org/ann;Bob=http://example.org/bob"), QStringLiteral("Pop=http://p/") }));
    QVERIFY(!m_service->runAdmin(
        { QStringLiteral("--set-tags"), QStringLiteral("nobody@example.org"), QStringLiteral("x") }));

    const QDomElement login = loadResult(m_client->soap(QStringLiteral("Login"), loginParams(carol, password)));
    QCOMPARE(child(login, "Message/t"), QStringLiteral("Maintenance <tonight> & more"));
    QCOMPARE(child(login, "Message/u"), QStringLiteral("http://example.org/notice?a=1&b=2"));
    QCOMPARE(child(login, "ClientVersion/v"), QStringLiteral("2.0"));
    QCOMPARE(child(login, "ClientVersion/m"), QStringLiteral("A new version"));
    QCOMPARE(child(login, "ClientVersion/u"), QStringLiteral("http://example.org/get"));
    QCOMPARE(child(login, "Tags/t"), QStringLiteral("holiday family"));
    const QDomElement kin = login.firstChildElement(QStringLiteral("kin"));
    const QDomElement firstNew = kin.firstChildElement(QStringLiteral("new")).firstChildElement(QStringLiteral("mod"));
    QCOMPARE(firstNew.attribute(QStringLiteral("n")), QStringLiteral("Ann"));
    QCOMPARE(firstNew.attribute(QStringLiteral("u")), QStringLiteral("http://example.org/ann"));
    QCOMPARE(firstNew.nextSiblingElement().attribute(QStringLiteral("n")), QStringLiteral("Bob"));
    QCOMPARE(kin.firstChildElement(QStringLiteral("pop")).firstChildElement().attribute(QStringLiteral("u")),
        QStringLiteral("http://p/"));

    // The notice comes once per messages time; a new notice moves the time and comes again.
    const QString seen = child(login, "LastMessagesTime");
    const QDomElement quiet
        = loadResult(m_client->soap(QStringLiteral("Login"), loginParams(carol, password, {}, seen)));
    QVERIFY(quiet.firstChildElement(QStringLiteral("Message")).isNull());
    QVERIFY(m_service->runAdmin({ QStringLiteral("--set-notice"), carol, QStringLiteral("Second"), QString() }));
    const QDomElement fresh
        = loadResult(m_client->soap(QStringLiteral("Login"), loginParams(carol, password, {}, seen)));
    QCOMPARE(child(fresh, "Message/t"), QStringLiteral("Second"));
    QVERIFY(child(fresh, "LastMessagesTime") != seen);
}

void TestServiceOperations::tokenRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QList<SoapParam>>("params");
    QTest::addColumn<QString>("arrays");
    const QString bogus = QStringLiteral("not-a-token");
    const QString info = ServiceTestClient::base64("<document n=\"x\"/>");
    QTest::newRow("GetMembers") << QStringLiteral(
        "GetMembers") << QList<SoapParam> { p("Token", bogus), p("FolderUUID", m_annFolder), p("ExtraInfo", {}) }
                                << QString();
    QTest::newRow("SetMembers") << QStringLiteral("SetMembers")
                                << QList<SoapParam> { p("Token", bogus), p("FolderUUID", m_annFolder),
                                       ref("Members", "#id1"), p("ExtraInfo", {}) }
                                << ServiceTestClient::stringArray(1, { bob });
    QTest::newRow("CreateNewFolder") << QStringLiteral("CreateNewFolder")
                                     << QList<SoapParam> { p("Token", bogus), p("Name", QStringLiteral("n")),
                                            p("Description", {}), p("FolderURL", {}),
                                            p("FolderInfo", ServiceTestClient::base64("<info/>")), p("ExtraInfo", {}) }
                                     << QString();
    QTest::newRow("UploadStart") << QStringLiteral("UploadStart")
                                 << QList<SoapParam> { p("Token", QString()), p("DocName", QStringLiteral("d")),
                                        p("FileName", QStringLiteral("f")), p("FolderUUID", m_annFolder),
                                        p("DocSize", QStringLiteral("1")), p("ExtraInfo", {}) }
                                 << QString();
    QTest::newRow("UploadCheckFileNames") << QStringLiteral("UploadCheckFileNames")
                                          << QList<SoapParam> { p("Token", bogus), ref("FileNames", "#id1"),
                                                 p("FolderUUID", m_annFolder), p("ExtraInfo", {}) }
                                          << ServiceTestClient::stringArray(1, { QStringLiteral("a") });
    QTest::newRow("UploadMultipleFiles") << QStringLiteral("UploadMultipleFiles")
                                         << QList<SoapParam> { p("Token", bogus), p("UploadID", QStringLiteral("00")),
                                                ref("FileNames", "#id1"), ref("FileSizes", "#id2"),
                                                p("FileData", ServiceTestClient::base64("a")),
                                                p("Compressed", QStringLiteral("0")), p("ExtraInfo", {}) }
                                         << ServiceTestClient::stringArray(1, { QStringLiteral("a") })
            + ServiceTestClient::intArray(2, { 1 });
    QTest::newRow("UploadCancel") << QStringLiteral("UploadCancel")
                                  << QList<SoapParam> { p("Token", bogus), p("UploadID", QStringLiteral("00")),
                                         p("ExtraInfo", {}) }
                                  << QString();
    QTest::newRow("UploadEnd") << QStringLiteral("UploadEnd")
                               << QList<SoapParam> { p("Token", bogus), p("UploadID", QStringLiteral("00")),
                                      p("DocInfo", info), p("ExtraInfo", {}) }
                               << QString();
    QTest::newRow("UploadLink") << QStringLiteral("UploadLink")
                                << QList<SoapParam> { p("Token", m_annToken + u'x'), p("LinkInfo", info),
                                       p("FolderUUID", m_annFolder), p("ExtraInfo", {}) }
                                << QString();
}

void TestServiceOperations::tokenRefused()
{
    QFETCH(QString, operation);
    QFETCH(QList<SoapParam>, params);
    QFETCH(QString, arrays);
    const HttpResult result = m_client->soap(operation, params, arrays);
    QCOMPARE(result.status, 500L);
    QCOMPARE(ServiceTestClient::faultString(result), QStringLiteral("invalid token"));
}

void TestServiceOperations::expiredTokenRefused()
{
    LocalServiceProcess shortLived({ QStringLiteral("--token-lifetime"), QStringLiteral("0") });
    QVERIFY2(shortLived.isRunning(), qPrintable(shortLived.startError()));
    QVERIFY(shortLived.addUser(ann, password));
    const ServiceTestClient client(shortLived.baseAddress());
    const QString token = client.login(ann, password);
    QVERIFY(!token.isEmpty());
    const HttpResult result = client.soap(QStringLiteral("CreateNewFolder"),
        { p("Token", token), p("Name", QStringLiteral("n")), p("Description", {}), p("FolderURL", {}),
            p("FolderInfo", ServiceTestClient::base64("<info/>")), p("ExtraInfo", {}) });
    QCOMPARE(ServiceTestClient::faultString(result), QStringLiteral("invalid token"));
}

void TestServiceOperations::parameterShapeChecked_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QList<SoapParam>>("params");
    QTest::addColumn<QString>("arrays");
    QTest::addColumn<QString>("faultPart");
    QList<SoapParam> swapped = loginParams(ann, password);
    swapped.swapItemsAt(0, 1);
    QTest::newRow("order swapped") << QStringLiteral("Login") << swapped << QString() << QStringLiteral("UserID");
    QList<SoapParam> missing = loginParams(ann, password);
    missing.removeLast();
    QTest::newRow("last missing") << QStringLiteral("Login") << missing << QString() << QStringLiteral("ExtraInfo");
    QList<SoapParam> extra = loginParams(ann, password);
    extra.append(p("Bonus", {}));
    QTest::newRow("one too many") << QStringLiteral("Login") << extra << QString() << QStringLiteral("Bonus");
    QTest::newRow("array sent as text") << QStringLiteral("SetMembers")
                                        << QList<SoapParam> { p("Token", m_annToken), p("FolderUUID", m_annFolder),
                                               p("Members", bob), p("ExtraInfo", {}) }
                                        << QString() << QStringLiteral("Members");
    QTest::newRow("reference to nothing") << QStringLiteral("SetMembers")
                                          << QList<SoapParam> { p("Token", m_annToken), p("FolderUUID", m_annFolder),
                                                 ref("Members", "#id7"), p("ExtraInfo", {}) }
                                          << ServiceTestClient::stringArray(1, { bob }) << QStringLiteral("#id7");
    QTest::newRow("array length wrong")
        << QStringLiteral("SetMembers")
        << QList<SoapParam> { p("Token", m_annToken), p("FolderUUID", m_annFolder), ref("Members", "#id1"),
               p("ExtraInfo", {}) }
        << QStringLiteral(
               "<soapenc:Array id=\"id1\" soapenc:arrayType=\"xsd:string[3]\"><Item>a</Item></soapenc:Array>")
        << QStringLiteral("3");
    QTest::newRow("array length negative")
        << QStringLiteral("SetMembers")
        << QList<SoapParam> { p("Token", m_annToken), p("FolderUUID", m_annFolder), ref("Members", "#id1"),
               p("ExtraInfo", {}) }
        << QStringLiteral(
               "<soapenc:Array id=\"id1\" soapenc:arrayType=\"xsd:string[-1]\"><Item>a</Item></soapenc:Array>")
        << QStringLiteral("\"-1\"");
}

void TestServiceOperations::parameterShapeChecked()
{
    QFETCH(QString, operation);
    QFETCH(QList<SoapParam>, params);
    QFETCH(QString, arrays);
    QFETCH(QString, faultPart);
    const HttpResult result = m_client->soap(operation, params, arrays);
    QCOMPARE(result.status, 500L);
    const QString fault = ServiceTestClient::faultString(result);
    QVERIFY2(fault.contains(faultPart), qPrintable(fault));
    QCOMPARE(m_client
                 ->soap(QStringLiteral("GetMembers"),
                     { p("Token", m_annToken), p("FolderUUID", m_annFolder), p("ExtraInfo", {}) })
                 .status,
        200L);
}

void TestServiceOperations::prefixesAreTheSendersChoice()
{
    const QByteArray message
        = "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" e:encodingStyle=\"x\">"
          "<e:Header/><e:Body><Login xmlns=\"urn:PavoNS\"><UserID xmlns=\"\">"
        + ann.toUtf8() + "</UserID><UserID2 xmlns=\"\"/></Login></e:Body></e:Envelope>";
    // A default namespace on the operation must not leak into the parameters: they are reset to none here.
    const HttpResult wrongParameters
        = m_client->post(QStringLiteral("services/WebCratesWS"), message, { "SOAPAction: urn:PavoNS.Login" });
    QVERIFY(ServiceTestClient::faultString(wrongParameters).contains(QStringLiteral("Password")));

    QByteArray other = ServiceTestClient::envelope(QStringLiteral("Login"), loginParams(ann, password));
    other.replace("soap:", "S:")
        .replace("xmlns:soap=", "xmlns:S=")
        .replace("m:", "pavo:")
        .replace("xmlns:m=", "xmlns:pavo=");
    const HttpResult result
        = m_client->post(QStringLiteral("services/WebCratesWS"), other, { "SOAPAction: urn:PavoNS.Login" });
    QCOMPARE(result.status, 200L);
    QVERIFY(!child(loadResult(result), "Token").isEmpty());
}

void TestServiceOperations::malformedRequest_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("soapAction");
    QTest::addColumn<QString>("faultPart");
    const QByteArray good = ServiceTestClient::envelope(QStringLiteral("Login"), loginParams(ann, password));
    const QByteArray action = "\"urn:PavoNS.Login\"";
    QTest::newRow("empty") << QByteArray() << action << QStringLiteral("not XML");
    QTest::newRow("not xml") << QByteArray("Login please") << action << QStringLiteral("not XML");
    QTest::newRow("cut off") << good.left(good.size() / 2) << action << QStringLiteral("not XML");
    QTest::newRow("not an envelope") << QByteArray("<Envelope><Body/></Envelope>") << action
                                     << QStringLiteral("envelope");
    QTest::newRow("no body") << QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>")
                             << action << QStringLiteral("Body");
    QTest::newRow("empty body") << QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                              "<s:Body/></s:Envelope>")
                                << action << QStringLiteral("no operation");
    QByteArray unknown = good;
    unknown.replace("m:Login", "m:Logout");
    QTest::newRow("unknown operation") << unknown << QByteArray("urn:PavoNS.Logout") << QStringLiteral("Logout");
    QByteArray foreign = good;
    foreign.replace("urn:PavoNS", "urn:Other");
    QTest::newRow("other namespace") << foreign << action << QStringLiteral("urn:PavoNS");
    QTest::newRow("action of another operation")
        << good << QByteArray("urn:PavoNS.GetMembers") << QStringLiteral("SOAPAction");
    QTest::newRow("no action") << good << QByteArray() << QStringLiteral("SOAPAction");
    QByteArray doctype = good;
    doctype.replace("<soap:Envelope", "<!DOCTYPE x [<!ENTITY a \"b\">]><soap:Envelope");
    QTest::newRow("document type") << doctype << action << QStringLiteral("document type");
    // A megabyte of nesting: refused before a DOM is built, which would take the worker half a minute.
    QByteArray deep = good;
    deep.replace("</m:Login>", QByteArray("<d>").repeated(100000) + QByteArray("</d>").repeated(100000) + "</m:Login>");
    QTest::newRow("nested too deep") << deep << action << QStringLiteral("nested deeper");
}

void TestServiceOperations::malformedRequest()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, soapAction);
    QFETCH(QString, faultPart);
    QList<QByteArray> headers { "Content-Type: text/xml" };
    if (!soapAction.isEmpty())
        headers.append("SOAPAction: " + soapAction);
    const HttpResult result = m_client->post(QStringLiteral("services/WebCratesWS"), body, headers);
    QCOMPARE(result.status, 500L);
    const QString fault = ServiceTestClient::faultString(result);
    QVERIFY2(fault.contains(faultPart), qPrintable(fault));
    // The service is still there.
    QVERIFY(!m_client->login(ann, password).isEmpty());
}

void TestServiceOperations::oversizedRequestRefused()
{
    const QByteArray huge(64 * 1024 * 1024 + 1, 'x');
    const HttpResult result
        = m_client->post(QStringLiteral("services/WebCratesWS"), huge, { "SOAPAction: urn:PavoNS.Login" });
    QCOMPARE(result.status, 413L);
    QVERIFY(ServiceTestClient::faultString(result).contains(QStringLiteral("larger")));
    QVERIFY(!m_client->login(ann, password).isEmpty());
}

void TestServiceOperations::createNewFolder()
{
    const QDomElement before = loadResult(m_client->soap(QStringLiteral("Login"), loginParams(ann, password)));
    const QString timeBefore = child(before, "FoldersChangeTime");
    const HttpResult created = m_client->soap(QStringLiteral("CreateNewFolder"),
        { p("Token", m_annToken), p("Name", QStringLiteral("Trips & <Tours>")),
            p("Description", QStringLiteral("Far away")), p("FolderURL", QStringLiteral("trips")),
            p("FolderInfo", ServiceTestClient::base64("<?xml version='1.0' encoding='utf-8'?><info t=\"sea sun\"/>")),
            p("ExtraInfo", {}) });
    QCOMPARE(created.status, 200L);
    const QDomElement cf = loadResult(created);
    QCOMPARE(cf.tagName(), QStringLiteral("cf"));
    const QString uuid = child(cf, "UUID");
    QVERIFY(!uuid.isEmpty());
    QVERIFY(child(cf, "FoldersChangeTime") != timeBefore);

    // A client that knew the old time gets the new list; one that knows the new time gets none.
    const QDomElement changed
        = loadResult(m_client->soap(QStringLiteral("Login"), loginParams(ann, password, timeBefore)));
    QCOMPARE(child(changed, "FoldersChangeTime"), child(cf, "FoldersChangeTime"));
    QDomElement folder = changed.firstChildElement(QStringLiteral("Folders")).firstChildElement(QStringLiteral("f"));
    while (!folder.isNull() && folder.attribute(QStringLiteral("u")) != uuid)
        folder = folder.nextSiblingElement(QStringLiteral("f"));
    QVERIFY(!folder.isNull());
    QCOMPARE(folder.attribute(QStringLiteral("n")), QStringLiteral("Trips & <Tours>"));
    QCOMPARE(folder.attribute(QStringLiteral("Desc")), QStringLiteral("Far away"));
    QCOMPARE(folder.attribute(QStringLiteral("my")), QStringLiteral("1"));
    QCOMPARE(folder.attribute(QStringLiteral("w")), QStringLiteral("trips"));
    QVERIFY(!folder.hasAttribute(QStringLiteral("m")));
    QCOMPARE(
        folder.firstChildElement(QStringLiteral("info")).attribute(QStringLiteral("t")), QStringLiteral("sea sun"));
    const QDomElement current = loadResult(
        m_client->soap(QStringLiteral("Login"), loginParams(ann, password, child(cf, "FoldersChangeTime"))));
    QCOMPARE(child(current, "FoldersChangeTime"), QString());
}

void TestServiceOperations::createNewFolderRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("webName");
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QString>("faultPart");
    const QByteArray info("<info t=\"x\"/>");
    QTest::newRow("empty name") << QStringLiteral("  ") << QString() << info << QStringLiteral("name");
    QTest::newRow("web name taken") << QStringLiteral("Again") << QStringLiteral("ann-public") << info
                                    << QStringLiteral("ann-public");
    QTest::newRow("web name taken, other case")
        << QStringLiteral("Again") << QStringLiteral("ANN-Public") << info << QStringLiteral("ANN-Public");
    QTest::newRow("info not XML") << QStringLiteral("Broken") << QString() << QByteArray("<info")
                                  << QStringLiteral("FolderInfo");
    QTest::newRow("info of another kind")
        << QStringLiteral("Broken") << QString() << QByteArray("<f/>") << QStringLiteral("FolderInfo");
}

void TestServiceOperations::createNewFolderRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, webName);
    QFETCH(QByteArray, info);
    QFETCH(QString, faultPart);
    static const bool taken
        = !m_client->createFolder(m_annToken, QStringLiteral("Public"), QStringLiteral("ann-public")).isEmpty();
    QVERIFY(taken);
    const HttpResult result = m_client->soap(QStringLiteral("CreateNewFolder"),
        { p("Token", m_annToken), p("Name", name), p("Description", {}), p("FolderURL", webName),
            p("FolderInfo", ServiceTestClient::base64(info)), p("ExtraInfo", {}) });
    QCOMPARE(result.status, 500L);
    const QString fault = ServiceTestClient::faultString(result);
    QVERIFY2(fault.contains(faultPart), qPrintable(fault));
}

void TestServiceOperations::membersReplacedAndListed()
{
    const QString folder = m_client->createFolder(m_annToken, QStringLiteral("Shared"));
    const QString bobToken = m_client->login(bob, password);
    const QString bobTime
        = child(loadResult(m_client->soap(QStringLiteral("Login"), loginParams(bob, password))), "FoldersChangeTime");

    const HttpResult set = m_client->setMembers(m_annToken, folder,
        { QStringLiteral(" bob@example.org "), QStringLiteral("BOB@example.org"), QString(), ann.toUpper(),
            QStringLiteral("outsider@example.net"), carol });
    QCOMPARE(set.status, 200L);
    QCOMPARE(ServiceTestClient::resultText(set), QStringLiteral("3"));

    const HttpResult members = m_client->soap(
        QStringLiteral("GetMembers"), { p("Token", bobToken), p("FolderUUID", folder), p("ExtraInfo", {}) });
    QCOMPARE(ServiceTestClient::resultText(members),
        QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\n<Members><m e=\"ann@example.org\" o=\"1\"/>\n"
                       "<m e=\"bob@example.org\"/>\n<m e=\"outsider@example.net\"/>\n<m e=\"carol@example.org\"/>\n"
                       "</Members>"));

    // Bob now sees the folder as shared with him, with Ann as its owner.
    const QDomElement bobLogin
        = loadResult(m_client->soap(QStringLiteral("Login"), loginParams(bob, password, bobTime)));
    QVERIFY(!child(bobLogin, "FoldersChangeTime").isEmpty());
    const QDomElement shared
        = bobLogin.firstChildElement(QStringLiteral("Folders")).firstChildElement(QStringLiteral("f"));
    QCOMPARE(shared.attribute(QStringLiteral("u")), folder);
    QCOMPARE(shared.attribute(QStringLiteral("e")), ann);
    QCOMPARE(shared.attribute(QStringLiteral("m")), QStringLiteral("3"));
    QVERIFY(!shared.hasAttribute(QStringLiteral("my")));

    // Removing Bob moves his change time again and the folder leaves his list.
    const QString bobTimeNow = child(bobLogin, "FoldersChangeTime");
    QCOMPARE(ServiceTestClient::resultText(m_client->setMembers(m_annToken, folder, { carol })), QStringLiteral("1"));
    const QDomElement removed
        = loadResult(m_client->soap(QStringLiteral("Login"), loginParams(bob, password, bobTimeNow)));
    QVERIFY(!child(removed, "FoldersChangeTime").isEmpty());
    QVERIFY(removed.firstChildElement(QStringLiteral("Folders")).firstChildElement(QStringLiteral("f")).isNull());
}

void TestServiceOperations::membersRights_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("mayRead");
    QTest::addColumn<bool>("mayChange");
    QTest::newRow("owner") << ann << true << true;
    QTest::newRow("member") << bob << true << false;
    QTest::newRow("stranger") << dave << false << false;
}

void TestServiceOperations::membersRights()
{
    QFETCH(QString, who);
    QFETCH(bool, mayRead);
    QFETCH(bool, mayChange);
    const QString folder = m_client->createFolder(m_annToken, QStringLiteral("Rights ") + who);
    QCOMPARE(ServiceTestClient::resultText(m_client->setMembers(m_annToken, folder, { bob })), QStringLiteral("1"));
    const QString token = m_client->login(who, password);
    const HttpResult read = m_client->soap(
        QStringLiteral("GetMembers"), { p("Token", token), p("FolderUUID", folder), p("ExtraInfo", {}) });
    QCOMPARE(read.status, mayRead ? 200L : 500L);
    const HttpResult change = m_client->setMembers(token, folder, { bob, dave });
    QCOMPARE(change.status, mayChange ? 200L : 500L);
    const HttpResult unknown = m_client->soap(QStringLiteral("GetMembers"),
        { p("Token", token), p("FolderUUID", QStringLiteral("no-such")), p("ExtraInfo", {}) });
    QCOMPARE(ServiceTestClient::faultString(unknown), QStringLiteral("unknown folder"));
}

void TestServiceOperations::uploadCheckFileNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("faultPart"); // empty: accepted
    QTest::newRow("plain names") << QStringList { QStringLiteral("a.jpg"), QStringLiteral("Ünïcode & <more>.txt") }
                                 << QString();
    QTest::newRow("no names") << QStringList() << QString();
    QTest::newRow("255 characters") << QStringList { QString(255, u'n') } << QString();
    QTest::newRow("256 characters") << QStringList { QStringLiteral("ok"), QString(256, u'n') } << QString(256, u'n');
    QTest::newRow("slash") << QStringList { QStringLiteral("dir/file.txt") } << QStringLiteral("dir/file.txt");
    QTest::newRow("backslash") << QStringList { QStringLiteral("dir\\file.txt") } << QStringLiteral("dir\\file.txt");
    QTest::newRow("empty") << QStringList { QStringLiteral("a"), QString() } << QStringLiteral("empty");
}

void TestServiceOperations::uploadCheckFileNames()
{
    QFETCH(QStringList, names);
    QFETCH(QString, faultPart);
    const HttpResult result = m_client->soap(QStringLiteral("UploadCheckFileNames"),
        { p("Token", m_annToken), ref("FileNames", "#id1"), p("FolderUUID", m_annFolder), p("ExtraInfo", {}) },
        ServiceTestClient::stringArray(1, names));
    if (faultPart.isEmpty()) {
        QCOMPARE(result.status, 200L);
        QVERIFY(ServiceTestClient::faultString(result).isEmpty());
    } else {
        QCOMPARE(result.status, 500L);
        const QString fault = ServiceTestClient::faultString(result);
        QVERIFY2(fault.contains(faultPart), qPrintable(fault));
    }
}

void TestServiceOperations::uploadStartNeedsAccess()
{
    const QString daveToken = m_client->login(dave, password);
    QVERIFY(m_client->uploadStart(daveToken, m_annFolder, QStringLiteral("d"), QStringLiteral("f")).isEmpty());
    QVERIFY(
        m_client->uploadStart(daveToken, QStringLiteral("nope"), QStringLiteral("d"), QStringLiteral("f")).isEmpty());
    const QString id = m_client->uploadStart(m_annToken, m_annFolder, QStringLiteral("d"), QStringLiteral("f"));
    QVERIFY(!id.isEmpty());
    QCOMPARE(QUrl::toPercentEncoding(id), id.toLatin1());
}

// Every text an operation stores has a limit; a longer one is refused with a fault naming the field and
// the limit. "@upload" stands for a fresh upload of Ann's.
void TestServiceOperations::storedTextsLimited_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QList<SoapParam>>("params");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QString>("faultPart"); // empty: accepted
    const QString a = QStringLiteral("a");
    const auto folder
        = [this](const QString& name, const QString& description, const QString& webName, const QString& tags) {
              const QByteArray info = "<info t=\"" + tags.toUtf8() + "\"/>";
              return QList<SoapParam> { p("Token", m_annToken), p("Name", name), p("Description", description),
                  p("FolderURL", webName), p("FolderInfo", ServiceTestClient::base64(info)), p("ExtraInfo", {}) };
          };
    const auto document = [](const QString& name, const QString& description, const QString& tags,
                              const QString& source) {
        QString xml = QStringLiteral("<document n=\"%1\" t=\"%2\"><c>%3</c><s>%4</s></document>")
                          .arg(name, tags, description, source.isEmpty() ? QStringLiteral("http://x.org/") : source);
        return ServiceTestClient::base64(xml.toUtf8());
    };
    const auto link = [this](const QString& info) {
        return QList<SoapParam> { p("Token", m_annToken), p("LinkInfo", info), p("FolderUUID", m_annFolder),
            p("ExtraInfo", {}) };
    };
    const auto start = [this](const QString& docName, const QString& fileName) {
        return QList<SoapParam> { p("Token", m_annToken), p("DocName", docName), p("FileName", fileName),
            p("FolderUUID", m_annFolder), p("DocSize", QStringLiteral("10")), p("ExtraInfo", {}) };
    };
    const QStringList none;
    const QString createFolder = QStringLiteral("CreateNewFolder");
    QTest::newRow("folder name at the limit")
        << createFolder << folder(a.repeated(255), {}, {}, {}) << none << QString();
    QTest::newRow("folder name") << createFolder << folder(a.repeated(256), {}, {}, {}) << none
                                 << QStringLiteral("the folder name is longer than 255 characters");
    QTest::newRow("folder description at the limit")
        << createFolder << folder(a, a.repeated(32768), {}, {}) << none << QString();
    QTest::newRow("folder description") << createFolder << folder(a, a.repeated(32769), {}, {}) << none
                                        << QStringLiteral("the folder description is longer than 32768");
    QTest::newRow("web name") << createFolder << folder(a, {}, a.repeated(256), {}) << none
                              << QStringLiteral("web name is longer than 255");
    QTest::newRow("folder tags") << createFolder << folder(a, {}, {}, a.repeated(8193)) << none
                                 << QStringLiteral("tags is longer than 8192");
    const QList<SoapParam> setMembers { p("Token", m_annToken), p("FolderUUID", m_annFolder), ref("Members", "#id1"),
        p("ExtraInfo", {}) };
    QTest::newRow("member address") << QStringLiteral("SetMembers") << setMembers
                                    << QStringList { a.repeated(243) + QStringLiteral("@example.org") }
                                    << QStringLiteral("e-mail address is longer than 254");
    QStringList many;
    for (int i = 0; i < 320; ++i)
        many << QStringLiteral("%1%2@example.org").arg(a.repeated(200)).arg(i);
    QTest::newRow("member list") << QStringLiteral("SetMembers") << setMembers << many
                                 << QStringLiteral("the member list is longer than 65536 characters in all");
    QTest::newRow("document name at start")
        << QStringLiteral("UploadStart") << start(a.repeated(256), a) << none << QStringLiteral("document name");
    QTest::newRow("file name at start") << QStringLiteral("UploadStart") << start(a, a.repeated(256)) << none
                                        << QStringLiteral("file name");
    QTest::newRow("link description") << QStringLiteral("UploadLink") << link(document(a, a.repeated(32769), {}, {}))
                                      << none << QStringLiteral("document description is longer than 32768");
    QTest::newRow("link tags") << QStringLiteral("UploadLink") << link(document(a, {}, a.repeated(8193), {})) << none
                               << QStringLiteral("tags is longer than 8192");
    QTest::newRow("link address") << QStringLiteral("UploadLink")
                                  << link(document(a, {}, {}, QStringLiteral("http://x.org/") + a.repeated(8192)))
                                  << none << QStringLiteral("source address is longer than 8192");
    QTest::newRow("document name at end")
        << QStringLiteral("UploadEnd")
        << QList<SoapParam> { p("Token", m_annToken), p("UploadID", QStringLiteral("@upload")),
               p("DocInfo", document(a.repeated(256), {}, {}, {})), p("ExtraInfo", {}) }
        << none << QStringLiteral("the document name is longer than 255");
}

void TestServiceOperations::storedTextsLimited()
{
    QFETCH(QString, operation);
    QFETCH(QList<SoapParam>, params);
    QFETCH(QStringList, members);
    QFETCH(QString, faultPart);
    for (SoapParam& param : params) {
        if (param.value == u"@upload")
            param.value = m_client->uploadStart(m_annToken, m_annFolder, QStringLiteral("d"), QStringLiteral("f"));
    }
    const HttpResult result
        = m_client->soap(operation, params, members.isEmpty() ? QString() : ServiceTestClient::stringArray(1, members));
    const QString fault = ServiceTestClient::faultString(result);
    if (faultPart.isEmpty()) {
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        return;
    }
    QCOMPARE(result.status, 500L);
    QVERIFY2(fault.contains(faultPart), qPrintable(fault.left(300)));
}

// The administrator's texts go into every sign-in answer of the account: limited the same way.
void TestServiceOperations::adminTextsLimited_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("faultPart"); // empty: accepted
    const QString a = QStringLiteral("a");
    const QString notice = QStringLiteral("--set-notice");
    QTest::newRow("notice at the limit") << QStringList { notice, ann, a.repeated(4096), QStringLiteral("http://x/") }
                                         << QString();
    QTest::newRow("notice") << QStringList { notice, ann, a.repeated(4097), QStringLiteral("http://x/") }
                            << QStringLiteral("the notice text is longer than 4096");
    QTest::newRow("version message") << QStringList { QStringLiteral("--set-version"), ann, QStringLiteral("2.0"),
        a.repeated(4097), a } << QStringLiteral("the version message is longer than 4096");
    QTest::newRow("popular tags") << QStringList { QStringLiteral("--set-tags"), ann, a.repeated(8193) }
                                  << QStringLiteral("the popular tags is longer than 8192");
    QTest::newRow("profile address") << QStringList { QStringLiteral("--set-kin"), ann,
        QStringLiteral("Eve=") + a.repeated(8193), QString() }
                                     << QStringLiteral("a profile list address is longer than 8192");
    QTest::newRow("account address") << QStringList { QStringLiteral("--add-user"),
        a.repeated(250) + QStringLiteral("@example.org"), a }
                                     << QStringLiteral("e-mail address is longer than 254");
}

void TestServiceOperations::adminTextsLimited()
{
    QFETCH(QStringList, args);
    QFETCH(QString, faultPart);
    const bool done = m_service->runAdmin(args);
    const QString output = QString::fromUtf8(m_service->lastAdminOutput());
    QCOMPARE(done, faultPart.isEmpty());
    QVERIFY2(output.contains(faultPart), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestServiceOperations)
#include "tst_serviceoperations.moc"
