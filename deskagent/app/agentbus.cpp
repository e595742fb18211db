/*
 * Puts the agent on the session bus. claim exports the scriptable slots at /Agent, subscribes to
 * QZ_CloseGateway from any sender and to the bus's local Disconnected signal, and only then asks
 * for the well-known name, neither queueing nor allowing replacement. A start that fails to claim
 * calls askOwnerToShow, whose Show call reaches the holder's Show slot and becomes showRequested
 * there; the two subscribed signals become closeRequested and busLost.
 */
#include "agentbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

// Five seconds for the name's owner to answer Show before the call counts as failed.
constexpr int showTimeoutMs = 5000;

} // namespace

AgentBus::AgentBus(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
}

QString AgentBus::serviceName() { return QStringLiteral("deskagent.PollingClient"); }

QString AgentBus::objectPath() { return QStringLiteral("/Agent"); }

QString AgentBus::interfaceName() { return QStringLiteral("deskagent.Agent"); }

bool AgentBus::claim()
{
    if (!m_connection.isConnected())
        return false;
    // Objects first: a client woken by the name appearing must find them in place.
    m_connection.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
    // Empty service and path match the signal from any sender and any object.
    m_connection.connect(QString(), QString(), QStringLiteral("deskagent.Gateway"), QStringLiteral("QZ_CloseGateway"),
        this, SLOT(onCloseGateway()));
    m_connection.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
        QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this, SLOT(onDisconnected()));
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_connection.interface()->registerService(
        serviceName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // False both when the call failed and when the name is already held; with DontQueueService a
    // taken name is not waited for.
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

bool AgentBus::askOwnerToShow()
{
    const QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(), QStringLiteral("Show"));
    // Blocks this thread until the reply or the timeout; an error reply or a timeout is not a
    // ReplyMessage and so gives false.
    return m_connection.call(call, QDBus::Block, showTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

void AgentBus::Show() { Q_EMIT showRequested(); }

void AgentBus::onCloseGateway() { Q_EMIT closeRequested(); }

void AgentBus::onDisconnected() { Q_EMIT busLost(); }
