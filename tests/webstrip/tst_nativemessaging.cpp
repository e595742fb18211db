// The host's side of the browser's pipe: frames arrive in any pieces and come out whole, lengths are
// bytes, limits hold both ways, and a broken frame gets a clear error instead of a hang. The real
// host program is then run on a pipe as a browser runs it.
#include "core/extensioninstalls.h"
#include "nativemessagechannel.h"
#include "nativemessageframer.h"
#include "webstriphost.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The length is copied in the machine's own byte order, which is the order the frame header uses.
QByteArray lengthOf(quint32 length)
{
    QByteArray bytes(NativeMessageFramer::lengthBytes, Qt::Uninitialized);
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

// QByteArray::size counts bytes, so the prefix is a byte count even for non-ASCII JSON.
QByteArray framed(const QByteArray& json) { return lengthOf(quint32(json.size())) + json; }

// An object whose compact JSON is exactly `size` bytes.
QJsonObject objectOfSize(qsizetype size)
{
    // `{"p":""}` takes 8 bytes, so asking for 20 bytes gives a string of 12 "a" characters.
    const qsizetype overhead = QByteArray(R"({"p":""})").size();
    return { { u"p"_s, QString(size - overhead, u'a') } };
}

} // namespace

class TestNativeMessaging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // broken means the framer has given up on the stream, and partialLeft means bytes of an
    // unfinished frame are still waiting.
    void frames_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("pieceSize"); // 0: all at once
        QTest::addColumn<QStringList>("messages"); // compact JSON, or "error" for a frame without an object
        QTest::addColumn<bool>("broken");
        QTest::addColumn<bool>("partialLeft");

        // The two JSON texts are 7 and 9 bytes, so the frames are 11 and 13 bytes, 24 in all.
        const QByteArray two = framed(R"({"a":1})") + framed(R"({"b":"2"})");
        QTest::newRow("two at once") << two << 0 << QStringList { u"{\"a\":1}"_s, u"{\"b\":\"2\"}"_s } << false
                                     << false;
        QTest::newRow("byte by byte") << two << 1 << QStringList { u"{\"a\":1}"_s, u"{\"b\":\"2\"}"_s } << false
                                      << false;
        // Pieces of 3 bytes split the 4-byte length across two feeds.
        QTest::newRow("length split") << two << 3 << QStringList { u"{\"a\":1}"_s, u"{\"b\":\"2\"}"_s } << false
                                      << false;
        // "ë" takes 2 bytes, "✓" takes 3 and "𝄞" takes 4, so the byte length is larger than the
        // QString length. Pieces of 2 bytes also split characters.
        const QByteArray word = u"{\"t\":\"Zoë ✓ 𝄞\"}"_s.toUtf8();
        QTest::newRow("non-ASCII: the length counts bytes")
            << framed(word) << 2 << QStringList { QString::fromUtf8(word) } << false << false;
        // 9 of the 11 bytes arrive, so no message comes out and the framer keeps the partial
        // frame.
        QTest::newRow("truncated frame waits")
            << framed(R"({"a":1})").chopped(2) << 0 << QStringList() << false << true;
        // A frame with bad JSON gives an error message, but the framer is not broken and goes on
        // to read the next frame.
        QTest::newRow("bad JSON") << framed("{\"a\":") + framed(R"({"ok":1})") << 0
                                  << QStringList { u"error"_s, u"{\"ok\":1}"_s } << false << false;
        // Arrays and strings are valid JSON, yet each one still gives an error because it is not
        // an object.
        QTest::newRow("JSON that is no object")
            << framed("[1,2]") + framed("\"s\"") << 0 << QStringList { u"error"_s, u"error"_s } << false << false;
        // A length of 0 gives an error message but does not break the stream.
        QTest::newRow("empty frame") << framed("") << 0 << QStringList { u"error"_s } << false << false;
        QTest::newRow("invalid UTF-8") << framed("{\"a\":\"\xff\xfe\"}") << 0 << QStringList { u"error"_s } << false
                                       << false;
        // Once a length is over the limit, the framer stops: the "{}" after it is never read, and
        // no partial frame is reported.
        QTest::newRow("length over 64 MiB ends the stream")
            << framed(R"({"a":1})") + lengthOf(NativeMessageFramer::maxIncomingBytes + 1) + QByteArray("{}") << 0
            << QStringList { u"{\"a\":1}"_s } << true << false;
        QTest::newRow("length of 4 GiB") << lengthOf(0xffffffffu) << 0 << QStringList() << true << false;
    }

    // After every feed, next() is called until it returns an empty optional, so messages are
    // collected as soon as they are whole, whatever the piece size.
    void frames()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, pieceSize);
        QFETCH(QStringList, messages);
        QFETCH(bool, broken);
        QFETCH(bool, partialLeft);

        NativeMessageFramer framer;
        QStringList received;
        // A piece size of 0 becomes the whole stream, so that row feeds once.
        const qsizetype step = pieceSize > 0 ? pieceSize : stream.size();
        for (qsizetype at = 0; at < stream.size(); at += step) {
            framer.feed(stream.mid(at, step));
            while (const auto message = framer.next())
                received << (message->error.isEmpty()
                        ? QString::fromUtf8(QJsonDocument(message->object).toJson(QJsonDocument::Compact))
                        : u"error"_s);
        }
        QCOMPARE(received, messages);
        QCOMPARE(framer.isBroken(), broken);
        QCOMPARE(framer.hasPartialFrame(), partialLeft);
    }

    // The limit on incoming messages includes the limit itself, so a message of exactly that size
    // is read.
    void aMessageOfExactly64MiBIsRead()
    {
        NativeMessageFramer framer;
        const QByteArray json
            = QJsonDocument(objectOfSize(NativeMessageFramer::maxIncomingBytes)).toJson(QJsonDocument::Compact);
        // This checks that objectOfSize hit the exact byte count, so that the test really sits at
        // the limit.
        QCOMPARE(json.size(), NativeMessageFramer::maxIncomingBytes);
        framer.feed(framed(json));
        const auto message = framer.next();
        QVERIFY(message && message->error.isEmpty());
        QVERIFY(!framer.isBroken());
    }

    // size is the compact JSON size of the answer. The largest kept size is below 1 MiB, because 1
    // MiB itself is replaced.
    void answersStayUnderOneMebibyte_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("largest kept") << qsizetype(NativeMessageFramer::maxOutgoingBytes) << true;
        QTest::newRow("exactly 1 MiB") << qsizetype(1024 * 1024) << false;
        QTest::newRow("far over") << qsizetype(5 * 1024 * 1024) << false;
    }

    void answersStayUnderOneMebibyte()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, kept);
        QJsonObject answer = objectOfSize(size);
        // frame() either sends the answer as it is or replaces it with an error answer that fits.
        const QByteArray frame = NativeMessageFramer::frame(answer);
        quint32 length = 0;
        std::memcpy(&length, frame.constData(), sizeof length);
        QCOMPARE(qsizetype(length), frame.size() - NativeMessageFramer::lengthBytes);
        QVERIFY(length <= NativeMessageFramer::maxOutgoingBytes);
        const QJsonObject sent = QJsonDocument::fromJson(frame.mid(NativeMessageFramer::lengthBytes)).object();
        // A kept answer is the original object, which has only "p", so "ok" is missing. A replaced
        // answer carries "ok" together with a non-empty "error".
        QCOMPARE(sent.value(u"ok"_s).isUndefined(), kept);
        if (!kept)
            QVERIFY(!sent.value(u"error"_s).toString().isEmpty());
    }

    void endOfInputInsideAFrameCloses()
    {
        // in feeds the channel's input and out takes its output.
        int in[2];
        int out[2];
        QVERIFY(pipe(in) == 0 && pipe(out) == 0);
        NativeMessageChannel channel(in[0], out[1]);
        QSignalSpy received(&channel, &NativeMessageChannel::messageReceived);
        QSignalSpy closed(&channel, &NativeMessageChannel::closed);
        // The second frame is 3 bytes short, so the input ends in the middle of that frame.
        const QByteArray stream = framed(R"({"a":1})") + framed(R"({"b":2})").chopped(3);
        QCOMPARE(write(in[1], stream.constData(), stream.size()), ssize_t(stream.size()));
        ::close(in[1]);
        // Closing the writing end gives the channel end-of-input. QTRY_COMPARE keeps spinning the
        // event loop until closed fires, and only the first, whole frame is delivered.
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(received.size(), 1);
        ::close(in[0]);
        ::close(out[0]);
    }

    // The program as the browser runs it: answers come back framed on its standard output, a bad
    // frame is answered with an error, and the end of input ends it.
    void hostProgramAnswersAndEnds()
    {
        QProcess host;
        host.setProgram(qEnvironmentVariable("VISTREL_BIN_DIR") + u"/webstrip-host"_s);
        // An argument of this form marks the host as started by a Chromium browser.
        host.setArguments({ u"chrome-extension://gohalfmanhdbljjfmjjgclcdhomljkdc/"_s });
        host.start();
        QVERIFY(host.waitForStarted());
        // The "[]" frame is not an object, so it can only be answered with an error.
        host.write(framed(R"({"grab":"hello","id":7})") + framed("[]") + framed(R"({"grab":"nonsense","id":8})"));
        // Closing the host's input is its end-of-input, and the host must then exit with code 0.
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished(30000));
        QCOMPARE(host.exitCode(), 0);
        NativeMessageFramer answers;
        answers.feed(host.readAllStandardOutput());
        QList<QJsonObject> got;
        while (const auto answer = answers.next())
            got << answer->object;
        // Every answer is a whole frame, with nothing cut off at the end.
        QVERIFY(!answers.hasPartialFrame());
        QCOMPARE(got.size(), 3);
        // The bad frame is answered at once; requests in their order.
        QCOMPARE(got[0].value(u"ok"_s).toBool(), false);
        // The answer to a known grab is exactly ok together with the request's id.
        QCOMPARE(got[1], (QJsonObject { { u"ok"_s, true }, { u"id"_s, 7 } }));
        QCOMPARE(got[2].value(u"id"_s).toInt(), 8);
        // The error for an unknown grab names the value that was asked for.
        QVERIFY(got[2].value(u"error"_s).toString().contains(u"nonsense"_s));
    }

    // The browser that started the host, from its arguments: Chromium gives the extension's origin,
    // Firefox the manifest's path and the add-on's identity.
    void browserFamilyFromArguments()
    {
        using Family = ExtensionInstalls::Family;
        // familyOf is given the host's own arguments: one origin for Chromium, or a manifest path
        // plus an add-on identity for Firefox. An empty list has no family.
        QCOMPARE(WebstripHost::familyOf({ u"chrome-extension://gohalfmanhdbljjfmjjgclcdhomljkdc/"_s }),
            std::optional(Family::Chromium));
        QCOMPARE(WebstripHost::familyOf(
                     { u"/home/u/.mozilla/native-messaging-hosts/x.json"_s, u"webstrip@vistrel.norvane"_s }),
            std::optional(Family::Firefox));
        QCOMPARE(WebstripHost::familyOf({}), std::optional<Family>());
    }

    // The toolbar's first words: the host records the extension's version for its browser family and,
    // with no agent running, a refresh says so without starting one.
    void hostRecordsTheExtensionAndStartsNoAgent()
    {
        QTemporaryDir config;
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Only the child process writes its settings under the temporary configuration folder.
        environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
        host.setProcessEnvironment(environment);
        host.setProgram(qEnvironmentVariable("VISTREL_BIN_DIR") + u"/webstrip-host"_s);
        // Arguments in the Firefox form, so the version reported here is recorded for Firefox.
        host.setArguments({ u"/tmp/norvane.vistrel.webstrip.json"_s, u"webstrip@vistrel.norvane"_s });
        host.start();
        QVERIFY(host.waitForStarted());
        host.write(framed(R"({"toolbar":"hello","version":"2.1.0","id":1})") + framed(R"({"toolbar":"state","id":2})"));
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished(30000));
        NativeMessageFramer answers;
        answers.feed(host.readAllStandardOutput());
        QList<QJsonObject> got;
        while (const auto answer = answers.next())
            got << answer->object;
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0], (QJsonObject { { u"ok"_s, true }, { u"id"_s, 1 } }));
        QCOMPARE(got[1].value(u"id"_s).toInt(), 2);
        // No agent is running, and "state" reports that as false instead of starting one.
        QCOMPARE(got[1].value(u"agent"_s), QJsonValue(false));
        // This process reads its settings through the same variable, so it must point at the same
        // folder before it can see what the host recorded.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QCOMPARE(ExtensionInstalls::version(ExtensionInstalls::Family::Firefox), u"2.1.0"_s);
        // Nothing was recorded for Chromium, so its version is empty.
        QCOMPARE(ExtensionInstalls::version(ExtensionInstalls::Family::Chromium), QString());
    }
};

QTEST_GUILESS_MAIN(TestNativeMessaging)
#include "tst_nativemessaging.moc"
