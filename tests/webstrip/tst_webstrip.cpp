// libwebstrip.so as other programs load it: its exported hand-over of a file path reaches the
// agent's automation objects as a grab of that file, named after it; a null path or a missing agent
// does nothing and still answers 0.
#include "recordingagent.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

using AddUrlA = int (*)(const char*);
using AddUrl = int (*)(const char16_t*);

// The library is found relative to the folder named by the environment variable; if the variable
// is unset, the path starts at "/..".
QString libraryPath() { return qEnvironmentVariable("VISTREL_BIN_DIR") + u"/../lib/vistrel/libwebstrip.so"_s; }

// Runs `call` on a thread of its own while this thread serves the agent's objects; its result.
template <typename Call> int callBeside(Call call)
{
    int result = -1;
    bool done = false;
    // The exported call blocks while it reaches the agent's objects, which are served by this
    // thread's event loop, so the call runs on another thread.
    std::thread caller([&] {
        result = call();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    caller.join();
    return result;
}

} // namespace

class TestWebstrip : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    // The dlopen handle, closed in cleanupTestCase.
    void* m_library = nullptr;
    AddUrlA m_addUrlA = nullptr;
    AddUrl m_addUrl = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(u"ann@example.org"_s, u"pass word"_s));
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here with
        // dlerror()'s text rather than at the first call.
        m_library = dlopen(QFile::encodeName(libraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(m_library, dlerror());
        // One entry point takes an 8-bit path, the other a UTF-16 path; both are checked to return
        // 0.
        m_addUrlA = reinterpret_cast<AddUrlA>(dlsym(m_library, "DllAddURLA"));
        m_addUrl = reinterpret_cast<AddUrl>(dlsym(m_library, "DllAddURL"));
        QVERIFY(m_addUrlA && m_addUrl);
    }

    void cleanupTestCase()
    {
        if (m_library)
            dlclose(m_library);
    }

    void withoutAnAgentNothingHappens()
    {
        // No agent runs in this test, so both a plausible path and a null pointer must still
        // return 0.
        QCOMPARE(callBeside([this] { return m_addUrlA("/tmp/Captured.jpg"); }), 0);
        QCOMPARE(callBeside([this] { return m_addUrlA(nullptr); }), 0);
    }

    void pathArrivesAsAGrab_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("name");
        // The name is the file name minus its last suffix only: "my.photo.v2.png" gives
        // "my.photo.v2". A dot in a folder name is not taken as a suffix.
        QTest::newRow("capture") << u"/tmp/cache/Captured.jpg"_s << false << u"Captured"_s;
        QTest::newRow("numbered capture") << u"/tmp/cache/Captured12.jpg"_s << false << u"Captured12"_s;
        QTest::newRow("several dots") << u"/tmp/my.photo.v2.png"_s << false << u"my.photo.v2"_s;
        QTest::newRow("no extension") << u"/tmp/notes"_s << false << u"notes"_s;
        QTest::newRow("dot in a folder only") << u"/tmp/a.b/notes"_s << false << u"notes"_s;
        QTest::newRow("wide, non-ASCII") << u"/tmp/Zoë's picture.jpeg"_s << true << u"Zoë's picture"_s;
        QTest::newRow("8-bit, non-ASCII") << u"/tmp/Zoë.jpeg"_s << false << u"Zoë"_s;
    }

    void pathArrivesAsAGrab()
    {
        QFETCH(QString, path);
        QFETCH(bool, wide);
        QFETCH(QString, name);
        // The agent takes only files that are there: the row's path, under a folder of the test's own.
        QTemporaryDir files;
        // Each row's path is placed under the temporary folder, so the file exists without
        // touching the real /tmp.
        path = files.path() + path;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        // 7 is the length of "grabbed"; a short write fails the test here.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("grabbed") == 7);
        file.close();
        RecordingAgent agent;
        const QString why = agent.start(m_service, u"ann@example.org"_s, u"pass word"_s);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The 8-bit entry point gets the path in the local file-name encoding, so the non-ASCII
        // 8-bit row passes only if the library decodes it back the same way.
        const QByteArray local = QFile::encodeName(path);
        const int result = wide ? callBeside([&] { return m_addUrl(reinterpret_cast<const char16_t*>(path.utf16())); })
                                : callBeside([&] { return m_addUrlA(local.constData()); });
        QCOMPARE(result, 0);
        QCoreApplication::sendPostedEvents(&agent.window);
        QCOMPARE(agent.window.grabJobs.size(), 1);
        const QList<GrabItem> items = agent.window.grabJobs.first().items;
        QCOMPARE(items.size(), 1);
        // Both savePath and address hold the full path; the source address is empty and link stays
        // false.
        QCOMPARE(items.first().savePath, path);
        QCOMPARE(items.first().address, path);
        QCOMPARE(items.first().sourceAddress, QString());
        QCOMPARE(items.first().name, name);
        QVERIFY(!items.first().link);

        // A null wide path also returns 0 and adds no job, so the count stays at one.
        QCOMPARE(callBeside([this] { return m_addUrl(nullptr); }), 0);
        QCoreApplication::sendPostedEvents(&agent.window);
        QCOMPARE(agent.window.grabJobs.size(), 1);
    }
};

QTEST_MAIN(TestWebstrip)
#include "tst_webstrip.moc"
