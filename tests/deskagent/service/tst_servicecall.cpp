/*
 * Tests ServiceCall, which builds a SOAP request through connect, begin, the parameter adders and
 * send, then exposes resultText and errorText. Login and injected-fault cases run against a
 * LocalServiceProcess started with --test-faults. Answer parsing uses CannedPeer and DrippingPeer,
 * which send fixed bytes, and a refused connection uses a bound socket that never listens. The
 * wire form of a request is checked both as text and after namespace-aware DOM parsing.
 */
#include "cannedpeer.h"
#include "drippingpeer.h"
#include "localserviceprocess.h"
#include "service/agentstrings.h"
#include "service/servicecall.h"

#include <QDomDocument>
#include <QTest>

#include <QScopeGuard>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The SOAP 1.1 envelope namespace that the Body element must carry.
const QString soapNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Collects element children only, in document order, skipping text and comments.
QDomElement childElements(const QDomElement& parent, QList<QDomElement>& out)
{
    for (auto child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        out.append(child);
    return parent;
}

}

class TestServiceCall : public QObject {
    Q_OBJECT

private:
    // One service process serves the whole class. --test-faults lets injectedFaultReachesCaller
    // ask it for faults.
    LocalServiceProcess m_service { { QStringLiteral("--test-faults") } };
    // The endpoint is filled in by initTestCase once the service's address is known.
    ConnectionSettings m_settings;

    // Keeps the order a call needs: connect, begin, parameters, send. Returns false at the first
    // failing step without adding parameters. trailing is XML that send places after the operation
    // element.
    bool call(ServiceCall& call, const QString& operation, bool declare, const std::function<void()>& params,
        const QString& trailing = QString())
    {
        if (!call.connect(m_settings) || !call.begin(operation, declare))
            return false;
        params();
        return call.send(trailing);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        // The account the Login rows sign in with.
        QVERIFY(m_service.addUser(QStringLiteral("ann@example.org"), QStringLiteral("s3cret")));
        m_settings.endPointUrl = m_service.baseAddress() + QStringLiteral("services/WebCratesWS");
    }

    void loginSucceedsAndFails_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("right password") << QStringLiteral("s3cret") << true << QString();
        QTest::newRow("wrong password") << QStringLiteral("nope") << false << QStringLiteral("access denied");
        // The markup is escaped rather than parsed, so it reaches the service as a wrong password
        // and fails with access denied instead of breaking the request.
        QTest::newRow("markup in password") << QStringLiteral("<a>&amp;") << false << QStringLiteral("access denied");
    }

    void loginSucceedsAndFails()
    {
        QFETCH(QString, password);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        ServiceCall login;
        // The parameters are added in the order the Login operation takes them.
        const bool sent = call(login, QStringLiteral("Login"), false, [&] {
            login.addText(QStringLiteral("UserID"), QStringLiteral("ann@example.org"));
            login.addText(QStringLiteral("Password"), password);
            login.addText(QStringLiteral("ClientVersion"), AgentStrings::text(AgentStrings::ClientVersion));
            login.addText(QStringLiteral("FoldersChangeTime"), QString());
            login.addText(QStringLiteral("LastMessagesTime"), QString());
            login.addText(QStringLiteral("ExtraInfo"), QString());
        });
        QCOMPARE(sent, ok);
        QCOMPARE(login.errorText(), error);
        if (ok) {
            QDomDocument answer;
            // resultText must itself be XML, rooted at Login and carrying a non-empty Token.
            QVERIFY(answer.setContent(login.resultText()));
            QCOMPARE(answer.documentElement().tagName(), QStringLiteral("Login"));
            QVERIFY(!answer.documentElement().firstChildElement(QStringLiteral("Token")).text().isEmpty());
        }
    }

    // The message shape the service relies on: parameters unqualified and in order, arrays after the
    // operation element, declarations only when asked for.
    void requestMessageShape()
    {
        ServiceCall check;
        // The arrays get ids 1 and 2. id1 matches the FileNames reference added below.
        const QString trailing = ServiceCall::stringArrayXml(1, { QStringLiteral("a&b<c"), QStringLiteral("x") })
            + ServiceCall::intArrayXml(2, { 3, -5 });
        call(
            check, QStringLiteral("UploadCheckFileNames"), true,
            [&] {
                check.addText(QStringLiteral("Token"), QStringLiteral("a&b<c"));
                check.addReference(QStringLiteral("FileNames"), QStringLiteral("id1"));
                // Nine bytes, including a zero byte and 0xff, that must survive the base64 round
                // trip.
                check.addBinary(QStringLiteral("FolderUUID"), QByteArray("\x00\xff\x10 bytes", 9));
                check.addUtf8(QStringLiteral("ExtraInfo"), QStringLiteral("Zoë"));
            },
            trailing);

        const QString message = QString::fromUtf8(check.requestMessage());
        QVERIFY(message.startsWith(QStringLiteral("<?xml")));
        QVERIFY(message.contains(QStringLiteral("xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"")));
        QVERIFY(message.contains(QStringLiteral("xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"")));
        QVERIFY(message.contains(QStringLiteral("<Token>a&amp;b&lt;c</Token>")));
        QVERIFY(message.contains(QStringLiteral("<FileNames href=\"#id1\"/>")));
        // trailing must appear verbatim, directly after the operation element's closing tag.
        QVERIFY(message.contains(QStringLiteral(":UploadCheckFileNames>") + trailing));
        QVERIFY(message.contains(QStringLiteral("<Item>a&amp;b&lt;c</Item>")));
        QVERIFY(message.contains(QStringLiteral("<Item>-5</Item>")));
        QVERIFY(!message.contains(QStringLiteral("Header")));

        QDomDocument document;
        // Namespace processing is on, so localName and namespaceURI are filled in.
        QVERIFY(document.setContent(check.requestMessage(), true));
        // The envelope's first child element must already be Body, since no Header is written.
        const QDomElement body = document.documentElement().firstChildElement();
        QCOMPARE(body.localName(), QStringLiteral("Body"));
        QCOMPARE(body.namespaceURI(), soapNamespace);
        QList<QDomElement> bodyChildren;
        childElements(body, bodyChildren);
        // Three children: the operation element, then the two arrays in the order they were given.
        QCOMPARE(bodyChildren.size(), 3);
        QCOMPARE(bodyChildren[0].namespaceURI(), ServiceCall::methodNamespace);
        QCOMPARE(bodyChildren[1].attribute(QStringLiteral("id")), QStringLiteral("id1"));
        QCOMPARE(bodyChildren[2].attribute(QStringLiteral("id")), QStringLiteral("id2"));
        QList<QDomElement> params;
        childElements(bodyChildren[0], params);
        QStringList names;
        for (const auto& param : params) {
            names << param.localName();
            QVERIFY(param.namespaceURI().isEmpty());
        }
        QCOMPARE(names.join(u','), QStringLiteral("Token,FileNames,FolderUUID,ExtraInfo"));
        // The binary parameter is base64 of the raw bytes and is typed soapenc:base64.
        QCOMPARE(QByteArray::fromBase64(params[2].text().toLatin1()), QByteArray("\x00\xff\x10 bytes", 9));
        QCOMPARE(
            params[2].attributeNS(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("type")),
            QStringLiteral("soapenc:base64"));
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(params[3].text().toLatin1())), QStringLiteral("Zoë"));
    }

    void noEncodingDeclarationsUnlessAsked()
    {
        ServiceCall plain;
        call(plain, QStringLiteral("GetMembers"), false, [&] { plain.addText(QStringLiteral("Token"), QString()); });
        const QByteArray message = plain.requestMessage();
        QVERIFY(!message.contains("xmlns:soapenc"));
        QVERIFY(!message.contains("xmlns:xsd"));
        // An empty text parameter may be written either as an empty element or as a self-closing
        // one.
        QVERIFY(message.contains("<Token></Token>") || message.contains("<Token/>"));
    }

    void arrayBuilders_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("expected");
        // An array takes its id from the first argument and its length into arrayType. Only & and
        // < are escaped, so a > stays literal.
        QTest::newRow("empty strings") << ServiceCall::stringArrayXml(1, {})
                                       << "<soapenc:Array id=\"id1\" soapenc:arrayType=\"xsd:string[0]\">"
                                          "</soapenc:Array>";
        QTest::newRow("escaped strings")
            << ServiceCall::stringArrayXml(1, { QStringLiteral("R&D <x>") })
            << "<soapenc:Array id=\"id1\" soapenc:arrayType=\"xsd:string[1]\"><Item>R&amp;D &lt;x></Item>"
               "</soapenc:Array>";
        QTest::newRow("signed ints")
            << ServiceCall::intArrayXml(2, { -5, 0, 90000 })
            << "<soapenc:Array id=\"id2\" soapenc:arrayType=\"xsd:int[3]\"><Item>-5</Item><Item>0</Item>"
               "<Item>90000</Item></soapenc:Array>";
    }

    void arrayBuilders()
    {
        QFETCH(QString, xml);
        QFETCH(QString, expected);
        QCOMPARE(xml, expected);
    }

    // Answers the real service never gives, from a peer that says exactly what the row holds.
    void readingAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        // The fault string is trimmed of surrounding blanks, tabs, CR and LF. The next row shows
        // that inner runs are kept.
        QTest::newRow("fault trimmed") << CannedPeer::envelope(
            "<S:Fault><faultcode>S:Server</faultcode><faultstring> \t access denied \r\n</faultstring></S:Fault>")
                                       << 500 << false << QString() << QStringLiteral("access denied");
        QTest::newRow("inner blanks kept")
            << CannedPeer::envelope("<S:Fault><faultstring>\n no  such folder\t</faultstring></S:Fault>") << 500
            << false << QString() << QStringLiteral("no  such folder");
        // A response with no content, or with no response element at all, still counts as success
        // with an empty result.
        QTest::newRow("empty response element") << CannedPeer::envelope("<m:UploadEndResponse xmlns:m=\"urn:PavoNS\"/>")
                                                << 200 << true << QString() << QString();
        QTest::newRow("no response element") << CannedPeer::envelope("") << 200 << true << QString() << QString();
        // The result is the text of every descendant of Result, with entities decoded and sibling
        // elements ignored: a, then b, then <c gives ab<c.
        QTest::newRow("result text of all descendants")
            << CannedPeer::envelope("<m:R xmlns:m=\"urn:PavoNS\"><Result>a<b>b</b>&lt;c</Result><x>no</x></m:R>") << 200
            << true << QStringLiteral("ab<c") << QString();
        QTest::newRow("header before body")
            << QByteArray("<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Header/><S:Body>"
                          "<R><Result>7</Result></R></S:Body></S:Envelope>")
            << 200 << true << QStringLiteral("7") << QString();
        // A two-million-character fault is cut to its first 400 characters plus an ellipsis. The
        // leading newline and space are trimmed first, so all 400 characters are x.
        QTest::newRow("long fault cut for the user")
            << CannedPeer::envelope("<S:Fault><faultstring>\n " + QByteArray(2000000, 'x') + "</faultstring></S:Fault>")
            << 500 << false << QString() << QString(400, u'x') + QStringLiteral("…");
        // An answer that is not XML gives the generic message with the HTTP status filled in.
        QTest::newRow("not xml") << QByteArray("<html>oops") << 502 << false << QString()
                                 << QStringLiteral("The Vistrel web service sent an answer that is not a SOAP "
                                                   "message (HTTP status 502).");
        // 100000 nested elements are well-formed, but they must still be refused with the generic
        // message.
        QTest::newRow("nested too deep")
            << CannedPeer::envelope("<m:R xmlns:m=\"urn:PavoNS\"><Result>" + QByteArray("<d>").repeated(100000)
                   + QByteArray("</d>").repeated(100000) + "</Result></m:R>")
            << 200 << false << QString()
            << QStringLiteral("The Vistrel web service sent an answer that is not a SOAP message (HTTP status 200).");
        // Elements without the SOAP envelope namespace do not count as a SOAP message.
        QTest::newRow("other document")
            << QByteArray("<Envelope><Body/></Envelope>") << 200 << false << QString()
            << QStringLiteral("The Vistrel web service sent an answer that is not a SOAP message (HTTP status 200).");
    }

    void readingAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        QFETCH(QString, error);
        CannedPeer peer(answer, status);
        ServiceCall call;
        QVERIFY(call.connect({ peer.endPointUrl(), {}, {} }));
        QVERIFY(call.begin(QStringLiteral("UploadEnd"), true));
        QCOMPARE(call.send(), ok);
        QCOMPARE(call.resultText(), result);
        QCOMPARE(call.errorText(), error);
    }

    // A peer that sends its answer a trickle at a time passes the low-speed check; the call's deadline
    // ends it long before the last byte (about five seconds away) arrives.
    void tricklingAnswerEndsAtTheDeadline()
    {
        const QByteArray answer = CannedPeer::resultEnvelope(QStringLiteral("7"));
        // The per-step value is 2 * 5000 divided by the answer size; for a 250-byte answer that is
        // 40.
        DrippingPeer peer(answer, 2, int(2 * 5000 / answer.size()));
        ConnectionSettings settings { peer.endPointUrl(), {}, {} };
        // A 300 ms deadline ends the call far before the trickle would finish.
        settings.timeLimitMs = 300;
        ServiceCall call;
        QVERIFY(call.connect(settings));
        QVERIFY(call.begin(QStringLiteral("UploadEnd"), true));
        QVERIFY(!call.send());
        QVERIFY2(call.errorText().contains(QStringLiteral("timed out")), qPrintable(call.errorText()));
        // A deadline reached while reading must not be reported as a failed connection.
        QVERIFY(!call.connectionFailed());
    }

    void injectedFaultReachesCaller()
    {
        // A plain HTTP client talks to the service's test-control endpoint on the same port.
        httplib::Client control("127.0.0.1", m_service.port());
        // Asks for one fault on GetMembers whose text, percent-encoded, has two leading spaces and
        // a trailing CR LF. The caller must see the text trimmed.
        const auto reply
            = control.Post("/_test/operation-fault?op=GetMembers&count=1&text=%20%20quota%20exceeded%0D%0A");
        QVERIFY(reply && reply->status == 200);
        ServiceCall members;
        QVERIFY(!call(members, QStringLiteral("GetMembers"), false, [&] {
            members.addText(QStringLiteral("Token"), QStringLiteral("t"));
            members.addText(QStringLiteral("FolderUUID"), QStringLiteral("f"));
            members.addText(QStringLiteral("ExtraInfo"), QString());
        }));
        QCOMPARE(members.errorText(), QStringLiteral("quota exceeded"));
    }

    void deadPeerGivesConnectText()
    {
        // A port that is bound but never listens refuses every connection.
        const int reserved = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // Binding to port 0 makes the system pick a free port, which getsockname then reads back.
        QCOMPARE(::bind(reserved, reinterpret_cast<sockaddr*>(&address), length), 0);
        ::getsockname(reserved, reinterpret_cast<sockaddr*>(&address), &length);
        const quint16 unusedPort = ntohs(address.sin_port);
        // The port stays bound, and so unlistenable by others, until the test ends.
        auto closeReserved = qScopeGuard([reserved] { ::close(reserved); });
        ServiceCall call;
        QVERIFY(call.connect({ QStringLiteral("http://127.0.0.1:%1/services/WebCratesWS").arg(unusedPort), {}, {} }));
        QVERIFY(call.begin(QStringLiteral("Login"), false));
        QVERIFY(!call.send());
        // A refused connection yields the fixed connect-failed text rather than a system message.
        QCOMPARE(call.errorText(), AgentStrings::text(AgentStrings::ConnectFailed));
    }

    // Without connect and begin, send fails and leaves errorText empty.
    void sendWithoutBeginFailsWithoutText()
    {
        ServiceCall call;
        QVERIFY(!call.send());
        QVERIFY(call.errorText().isEmpty());
    }
};

// Only core objects and sockets are used, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestServiceCall)
#include "tst_servicecall.moc"
