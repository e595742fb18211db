// The frozen screen from the desktop portal, against a portal of this test's own on the test session's
// bus (its own connection, on a thread of its own, owning org.freedesktop.portal.Desktop): the picture
// it names becomes the frozen screen, each refusal or failure is reported with its reason, and the
// program, switched to the portal under Xvfb, shows the portal's picture or the failure box and ends.
#include "snapshot/portalscreensnapshot.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

constexpr int timeoutMs = 20000;
const QString portalName = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;

QString binFolder() { return qEnvironmentVariable("VISTREL_BIN_DIR"); }

// What the portal answers to the next Screenshot call.
struct Answer {
    uint response = 0;
    QString uri;
    // An older portal makes its own request path and ignores handle_token; its answer then waits a
    // little, as such a portal's dialog does, so the caller can listen on the path it was given.
    bool ownPath = false;
};

class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    void setAnswer(const Answer& answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answer = answer;
    }
    QVariantMap lastOptions()
    {
        QMutexLocker lock(&m_mutex);
        return m_options;
    }

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options)
    {
        QMutexLocker lock(&m_mutex);
        m_options = options;
        QString sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        const QString path = m_answer.ownPath
            ? u"/org/freedesktop/portal/desktop/request/%1/old%2"_s.arg(sender).arg(++m_requests)
            : u"/org/freedesktop/portal/desktop/request/%1/%2"_s.arg(
                sender, options.value(u"handle_token"_s).toString());
        QDBusMessage response = QDBusMessage::createSignal(path, u"org.freedesktop.portal.Request"_s, u"Response"_s);
        QVariantMap results;
        if (!m_answer.uri.isEmpty())
            results.insert(u"uri"_s, m_answer.uri);
        response << m_answer.response << results;
        // The answer follows the reply, as the portal's does.
        const QDBusConnection bus = connection();
        QTimer::singleShot(m_answer.ownPath ? 300 : 0, this, [bus, response] { bus.send(response); });
        return QDBusObjectPath(path);
    }

private:
    QMutex m_mutex;
    Answer m_answer;
    QVariantMap m_options;
    int m_requests = 0;
};

// The fake portal on its own bus connection and thread, so a caller blocked in its call is answered.
class PortalThread {
public:
    PortalThread()
    {
        m_portal.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_portal,
            [this] {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake-portal"_s);
                m_registered = bus.registerObject(portalPath, &m_portal, QDBusConnection::ExportAllSlots)
                    && bus.registerService(portalName);
            },
            Qt::BlockingQueuedConnection);
    }
    ~PortalThread()
    {
        QMetaObject::invokeMethod(
            &m_portal,
            [] {
                QDBusConnection bus(u"fake-portal"_s);
                bus.unregisterService(portalName);
                bus.unregisterObject(portalPath);
            },
            Qt::BlockingQueuedConnection);
        QDBusConnection::disconnectFromBus(u"fake-portal"_s);
        m_thread.quit();
        m_thread.wait();
    }
    PortalThread(const PortalThread&) = delete;
    PortalThread& operator=(const PortalThread&) = delete;

    bool isRegistered() const { return m_registered; }
    FakePortal& portal() { return m_portal; }

private:
    QThread m_thread;
    FakePortal m_portal;
    bool m_registered = false;
};

// The portal's picture: coloured blocks of 40 pixels, nothing like the test screen's black.
QImage knownPicture()
{
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int y = 0; y < picture.height(); y += 40)
        for (int x = 0; x < picture.width(); x += 40)
            painter.fillRect(x, y, 40, 40, QColor::fromHsv((x / 40 * 29 + y / 40 * 83) % 360, 220, 230));
    return picture;
}

bool windowNamed(const QString& name)
{
    return QProcess::execute(u"xdotool"_s, { u"search"_s, u"--onlyvisible"_s, u"--name"_s, name }) == 0;
}

bool windowOf(qint64 pid)
{
    return QProcess::execute(u"xdotool"_s,
               { u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid), u"--name"_s, u".*"_s })
        == 0;
}

void saveScreen(const QString& name)
{
    const QString folder = binFolder() + u"/../test-artifacts"_s;
    if (QDir().mkpath(folder))
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + u'/' + name + u".png"_s);
}

} // namespace

class TestPortal : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_pictureUri;

    // Starts the program with the portal switched on; it reports through the test's bus.
    void start(QProcess& capture)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"VISTREL_SCREENTAKE_PORTAL"_s, u"1"_s);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        capture.setProcessEnvironment(environment);
        capture.setProcessChannelMode(QProcess::ForwardedChannels);
        capture.start(binFolder() + u"/screentake"_s, {});
    }

    static int finish(QProcess& capture)
    {
        if (capture.waitForFinished(timeoutMs))
            return capture.exitCode();
        capture.kill();
        capture.waitForFinished();
        return -1;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(QDBusConnection::sessionBus().isConnected()); }

    // The portal's picture, written afresh for each test (one read from a temporary folder is gone).
    void init()
    {
        const QString file = m_folder.filePath(u"screenshot.png"_s);
        QVERIFY(knownPicture().save(file));
        m_pictureUri = QUrl::fromLocalFile(file).toString();
    }

    void portalPictureIsTheFrozenScreen_data()
    {
        QTest::addColumn<bool>("ownPath");
        QTest::newRow("request path from the handle token") << false;
        QTest::newRow("older portal's own request path") << true;
    }

    void portalPictureIsTheFrozenScreen()
    {
        QFETCH(bool, ownPath);
        PortalThread portal;
        QVERIFY(portal.isRegistered());
        portal.portal().setAnswer({ 0, m_pictureUri, ownPath });
        PortalScreenSnapshot snapshot;
        QSignalSpy taken(&snapshot, &ScreenSnapshot::taken);
        QSignalSpy failed(&snapshot, &ScreenSnapshot::failed);
        snapshot.take();
        QVERIFY(taken.wait(timeoutMs));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(taken.first().at(0).value<QImage>(), knownPicture());
        QCOMPARE(taken.first().at(1).toRect(), QRect(0, 0, 640, 480));
        // No dialog: the frozen screen is the whole desktop, taken at once.
        const QVariantMap options = portal.portal().lastOptions();
        QCOMPARE(options.value(u"interactive"_s), QVariant(false));
        QVERIFY(!options.value(u"handle_token"_s).toString().isEmpty());
    }

    void portalPictureIsRemovedOnlyFromTemporaryFolders_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("temporary folder") << true;
        QTest::newRow("a folder of the user's") << false;
    }

    void portalPictureIsRemovedOnlyFromTemporaryFolders()
    {
        QFETCH(bool, temporary);
        // The build folder stands for the user's Pictures (the test session's home is temporary).
        const QTemporaryDir folder(
            temporary ? QDir::tempPath() + u"/portal-XXXXXX"_s : binFolder() + u"/../portal-XXXXXX"_s);
        const QString file = folder.filePath(u"Screenshot.png"_s);
        QVERIFY(knownPicture().save(file));
        PortalThread portal;
        QVERIFY(portal.isRegistered());
        portal.portal().setAnswer({ 0, QUrl::fromLocalFile(file).toString(), false });
        PortalScreenSnapshot snapshot;
        QSignalSpy taken(&snapshot, &ScreenSnapshot::taken);
        snapshot.take();
        QVERIFY(taken.wait(timeoutMs));
        QCOMPARE(taken.first().at(0).value<QImage>(), knownPicture());
        QCOMPARE(QFile::exists(file), !temporary);
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<uint>("response");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << 1u << QString() << u"the screenshot was refused"_s;
        QTest::newRow("cancelled otherwise") << 2u << QString() << u"the screenshot failed"_s;
        const QString missing = QUrl::fromLocalFile(m_folder.filePath(u"gone.png"_s)).toString();
        QTest::newRow("missing picture") << 0u << missing << u"the screenshot %1 could not be read"_s.arg(missing);
        QTest::newRow("not a local file") << 0u << u"https://example.org/shot.png"_s
                                          << u"the screenshot https://example.org/shot.png could not be read"_s;
        QTest::newRow("no address") << 0u << QString() << u"the screenshot  could not be read"_s;
    }

    void failuresAreReported()
    {
        QFETCH(uint, response);
        QFETCH(QString, uri);
        QFETCH(QString, reason);
        PortalThread portal;
        QVERIFY(portal.isRegistered());
        portal.portal().setAnswer({ response, uri, false });
        PortalScreenSnapshot snapshot;
        QSignalSpy taken(&snapshot, &ScreenSnapshot::taken);
        QSignalSpy failed(&snapshot, &ScreenSnapshot::failed);
        snapshot.take();
        QVERIFY(failed.wait(timeoutMs));
        QCOMPARE(failed.first().at(0).toString(), reason);
        QCOMPARE(taken.count(), 0);
    }

    void missingPortalIsReported()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(portalName).value());
        PortalScreenSnapshot snapshot;
        QSignalSpy failed(&snapshot, &ScreenSnapshot::failed);
        snapshot.take();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, timeoutMs);
        QVERIFY(failed.first().at(0).toString().contains(portalName));
    }

    void programShowsThePortalPicture()
    {
        PortalThread portal;
        QVERIFY(portal.isRegistered());
        portal.portal().setAnswer({ 0, m_pictureUri, false });
        QProcess capture;
        start(capture);
        QVERIFY(capture.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(windowOf(capture.processId()), timeoutMs);
        // Mapped is not yet drawn. The hint lies near the bottom; above it the screen is the portal's.
        const QRect above(0, 0, 640, 400);
        const QImage expected = knownPicture().copy(above);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::primaryScreen()
                                     ->grabWindow(0, above.x(), above.y(), above.width(), above.height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32)
                == expected,
            timeoutMs);
        saveScreen(u"screentake-portal-frozen"_s);
        QProcess::execute(u"xdotool"_s, { u"key"_s, u"Escape"_s });
        QCOMPARE(finish(capture), 0);
    }

    void programReportsARefusalAndEnds()
    {
        PortalThread portal;
        QVERIFY(portal.isRegistered());
        portal.portal().setAnswer({ 1, QString(), false });
        QProcess capture;
        start(capture);
        QVERIFY(capture.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(u"^Capture Failed$"_s), timeoutMs);
        saveScreen(u"screentake-portal-refused"_s);
        QProcess::execute(u"xdotool"_s,
            { u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Capture Failed$"_s, u"windowfocus"_s, u"--sync"_s,
                u"key"_s, u"Return"_s });
        QCOMPARE(finish(capture), 0);
    }
};

QTEST_MAIN(TestPortal)
#include "tst_portal.moc"
