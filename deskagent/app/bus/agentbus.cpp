/*
 * Implements the single-instance protocol on the session bus. claim() exports the checked /Agent
 * object and subscribes to the close signal and to the bus library's Disconnected signal before it
 * asks for the well-known name. askOwnerToShow() lets a second start reach the owner. Incoming
 * Show calls, close signals and loss of the bus become this object's own signals, for the
 * application to act on.
 */
#include "bus/agentbus.h"

#include "dbus/agentbuscontract.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

// Bounds how long a second start blocks waiting for the owner's answer to Show.
constexpr int showTimeoutMs = 5000;

} // namespace

AgentBus::AgentBus(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_callers(connection)
    , m_exported(this, m_callers)
{
}

QString AgentBus::serviceName() { return AgentBusContract::serviceName; }

QString AgentBus::objectPath() { return AgentBusContract::agentPath; }

QString AgentBus::interfaceName() { return AgentBusContract::agentInterface; }

bool AgentBus::isClaimedElsewhere() const
{
    // An unconnected bus reports no other owner.
    return m_connection.isConnected() && m_connection.interface()->isServiceRegistered(serviceName()).value();
}

bool AgentBus::claim()
{
    if (!m_connection.isConnected())
        return false;
    // Objects first: a client woken by the name appearing must find them in place.
    m_connection.registerVirtualObject(objectPath(), &m_exported);
    // An empty sender and an empty path accept the close signal from any connection and any
    // object.
    m_connection.connect(QString(), QString(), AgentBusContract::closeSignalInterface, AgentBusContract::closeSignal,
        this, SLOT(onCloseSignal()));
    // The bus library sends Disconnected on this local path when the connection drops; it becomes
    // busLost.
    m_connection.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
        QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this, SLOT(onDisconnected()));
    // DontQueueService makes a held name fail at once instead of waiting in line, and
    // DontAllowReplacement keeps a later agent from taking it away. Only ServiceRegistered counts,
    // so a race lost to another agent returns false.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_connection.interface()->registerService(
        serviceName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

bool AgentBus::askOwnerToShow()
{
    const QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(), AgentBusContract::showMember);
    // An error reply or a timeout arrives as an ErrorMessage, which gives false.
    return m_connection.call(call, QDBus::Block, showTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

// Reached only through the checked object, so callers of other users never get here.
void AgentBus::Show() { Q_EMIT showRequested(); }

void AgentBus::onCloseSignal() { Q_EMIT closeRequested(); }

void AgentBus::onDisconnected() { Q_EMIT busLost(); }
