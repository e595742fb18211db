/*
 * Serves two idle-time D-Bus methods from virtual objects on a private session-bus connection.
 * Each Object handles only its one member name and, according to its Service's behaviour, stays
 * silent, sends a NotSupported error, or returns the configured value. The value goes out as a
 * 64-bit or a 32-bit unsigned integer. The objects are moved to a dedicated thread, and the
 * destructor withdraws objects and names and disconnects before stopping that thread.
 */
#include "compositoridlepeer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QUuid>

namespace {

const QString mutterName = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString mutterPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString screenSaverName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

class CompositorIdlePeer::Object : public QDBusVirtualObject {
public:
    Object(Service service, QString member, bool wide)
        : m_service(service)
        , m_member(std::move(member))
        , m_wide(wide)
    {
    }

    // Returns no introspection data, so the objects are not described to callers.
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Messages for any other member are left unhandled by returning false.
        if (message.member() != m_member)
            return false;
        // Silent claims the message but never replies, so the caller waits until its own call
        // timeout.
        if (m_service.behaviour == Behaviour::Silent)
            return true;
        if (m_service.behaviour == Behaviour::Error) {
            connection.send(message.createErrorReply(QDBusError::NotSupported, QStringLiteral("not here")));
            return true;
        }
        // The object created with wide set, for GetIdletime, answers with 64 bits; the other
        // answers with 32, so a value above 32 bits is truncated there.
        const QVariant value
            = m_wide ? QVariant::fromValue(quint64(m_service.value)) : QVariant::fromValue(quint32(m_service.value));
        connection.send(message.createReply(value));
        return true;
    }

private:
    Service m_service;
    QString m_member;
    bool m_wide;
};

CompositorIdlePeer::CompositorIdlePeer(Service mutter, Service screenSaver)
    : m_connectionName(QStringLiteral("compositor-idle-peer-") + QUuid::createUuid().toString(QUuid::Id128))
    , m_mutter(std::make_unique<Object>(mutter, QStringLiteral("GetIdletime"), true))
    , m_screenSaver(std::make_unique<Object>(screenSaver, QStringLiteral("GetSessionIdleTime"), false))
{
    // The objects are moved before the thread starts and before they are registered, so they
    // belong to m_thread from the first call.
    m_mutter->moveToThread(&m_thread);
    m_screenSaver->moveToThread(&m_thread);
    m_thread.start();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    // m_ready turns false as soon as connecting, claiming a name or registering an object fails,
    // and the && chains then skip the later steps. An Absent service is neither named nor
    // registered.
    m_ready = bus.isConnected();
    if (mutter.behaviour != Behaviour::Absent) {
        m_ready = m_ready && bus.registerService(mutterName)
            && bus.registerVirtualObject(mutterPath, m_mutter.get(), QDBusConnection::SingleNode);
    }
    if (screenSaver.behaviour != Behaviour::Absent) {
        m_ready = m_ready && bus.registerService(screenSaverName)
            && bus.registerVirtualObject(screenSaverPath, m_screenSaver.get(), QDBusConnection::SingleNode);
    }
}

CompositorIdlePeer::~CompositorIdlePeer()
{
    // Objects and names are withdrawn and the connection closed before the thread quits. The
    // unique_ptr members destroy the objects only after the body has waited for the thread.
    QDBusConnection bus(m_connectionName);
    bus.unregisterObject(mutterPath);
    bus.unregisterObject(screenSaverPath);
    bus.unregisterService(mutterName);
    bus.unregisterService(screenSaverName);
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_thread.quit();
    m_thread.wait();
}
