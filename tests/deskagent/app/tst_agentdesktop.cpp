// The facilities the agent picks for the desktop it runs on: the idle time of a Wayland session comes from
// the compositor, and a service on this computer counts as reachable.
#include "compositoridlepeer.h"
#include "session/agentdesktop.h"
#include "settings/settingshive.h"

#include <QTemporaryDir>
#include <QTest>

using Behaviour = CompositorIdlePeer::Behaviour;
using Service = CompositorIdlePeer::Service;

class TestAgentDesktop : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static void setSession(const QByteArray& type, const QByteArray& waylandDisplay)
    {
        qputenv("XDG_SESSION_TYPE", type);
        qputenv("WAYLAND_DISPLAY", waylandDisplay);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("VISTREL_MACHINE_CONF", QFile::encodeName(m_dir.filePath(QStringLiteral("machine.conf"))));
    }

    void cleanup() { setSession({}, {}); }

    // XWayland sees only the input to X11 windows: the compositor is asked, even with an X display.
    void waylandAsksTheCompositor()
    {
        setSession("wayland", "wayland-0");
        const CompositorIdlePeer compositor({ Behaviour::Answer, 4242 }, {});
        QVERIFY(compositor.isReady());
        QCOMPARE(AgentDesktop::system().idleTime->idleMilliseconds(), std::optional<quint32>(4242));
    }

    // No compositor answers: the user counts as active, so refreshes go on.
    void waylandWithoutAnswerIsActive()
    {
        setSession({}, "wayland-1");
        QCOMPARE(AgentDesktop::system().idleTime->idleMilliseconds(), std::optional<quint32>(0));
    }

    void x11AsksTheDisplay()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the X display of the test session");
        setSession("x11", {});
        const CompositorIdlePeer compositor({ Behaviour::Answer, 4242 }, {});
        QVERIFY(compositor.isReady());
        const std::optional<quint32> idle = AgentDesktop::system().idleTime->idleMilliseconds();
        QVERIFY(idle.has_value());
        QVERIFY(*idle != 4242);
    }

    void loopbackServiceIsOnline()
    {
        QVERIFY(SettingsHive(SettingsHive::Hive::Machine)
                    .setText(QStringLiteral("Software\\Norvane\\Vistrel\\ServiceAddress"), QString(),
                        QStringLiteral("127.0.0.1")));
        QVERIFY(AgentDesktop::system().connectivity->isOnline());
    }
};

QTEST_MAIN(TestAgentDesktop)
#include "tst_agentdesktop.moc"
