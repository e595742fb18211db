// The compositor's idle time on the session bus, against a stand-in compositor on the test's own bus.
#include "compositoridlepeer.h"
#include "idletime/sessionbusidletime.h"

#include <QElapsedTimer>
#include <QTest>

using Behaviour = CompositorIdlePeer::Behaviour;
using Service = CompositorIdlePeer::Service;
Q_DECLARE_METATYPE(Service)

namespace {

// Reply limit per peer, passed to SessionBusIdleTime; the elapsed-time bound below is built from
// it.
constexpr int timeoutMs = 300;

} // namespace

class TestSessionBusIdleTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<Service>("mutter");
        QTest::addColumn<Service>("screenSaver");
        QTest::addColumn<quint32>("idle");
        const Service absent;
        // Mutter is asked first, and its answer wins even when the screen saver would answer too.
        QTest::newRow("GNOME") << Service { Behaviour::Answer, 4242 } << absent << 4242u;
        QTest::newRow("GNOME before the screen saver")
            << Service { Behaviour::Answer, 4242 } << Service { Behaviour::Answer, 99 } << 4242u;
        QTest::newRow("screen saver only") << absent << Service { Behaviour::Answer, 900001 } << 900001u;
        // An error reply and a silent peer both move on to the screen saver, the silent one only
        // after the time-out.
        QTest::newRow("GNOME refuses, the screen saver answers")
            << Service { Behaviour::Error } << Service { Behaviour::Answer, 77 } << 77u;
        QTest::newRow("GNOME hangs, the screen saver answers")
            << Service { Behaviour::Silent } << Service { Behaviour::Answer, 77 } << 77u;
        // An idle time beyond 32 bits clamps to 0xFFFFFFFF instead of wrapping to 0, which would
        // read as an active user.
        QTest::newRow("beyond 32 bits") << Service { Behaviour::Answer, 0x100000000ULL } << absent << 0xFFFFFFFFu;
        // With no usable answer the result is 0, an active user, not an empty optional.
        QTest::newRow("nobody there: active") << absent << absent << 0u;
        QTest::newRow("both refuse: active") << Service { Behaviour::Error } << Service { Behaviour::Error } << 0u;
        QTest::newRow("both hang: active") << Service { Behaviour::Silent } << Service { Behaviour::Silent } << 0u;
    }

    void answers()
    {
        QFETCH(Service, mutter);
        QFETCH(Service, screenSaver);
        QFETCH(quint32, idle);
        const CompositorIdlePeer compositor(mutter, screenSaver);
        QVERIFY(compositor.isReady());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(SessionBusIdleTime(timeoutMs).idleMilliseconds(), std::optional<quint32>(idle));
        // Each peer costs at most its time-out: a hanging compositor never holds the caller.
        QVERIFY2(clock.elapsed() < 2 * timeoutMs + 1000, qPrintable(QString::number(clock.elapsed())));
    }

    void waylandSession_data()
    {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<bool>("wayland");
        QTest::newRow("X11") << QByteArray("x11") << QByteArray() << false;
        QTest::newRow("Wayland") << QByteArray("wayland") << QByteArray() << true;
        // WAYLAND_DISPLAY alone is enough, even without a session type.
        QTest::newRow("a Wayland display") << QByteArray() << QByteArray("wayland-0") << true;
        QTest::newRow("a text console") << QByteArray("tty") << QByteArray() << false;
        QTest::newRow("nothing said") << QByteArray() << QByteArray() << false;
    }

    void waylandSession()
    {
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(bool, wayland);
        // Both variables are set on every row, with an empty value taken as unset, so no row
        // inherits the previous row's session.
        qputenv("XDG_SESSION_TYPE", sessionType);
        qputenv("WAYLAND_DISPLAY", waylandDisplay);
        QCOMPARE(SessionBusIdleTime::isWaylandSession(), wayland);
    }
};

QTEST_GUILESS_MAIN(TestSessionBusIdleTime)
#include "tst_sessionbusidletime.moc"
