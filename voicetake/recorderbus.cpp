/*
 * Keeps one recorder per desktop through a well-known session-bus name. claim() first exports this
 * object's slots at objectPath, then asks for serviceName without queueing or replacement, so a
 * second start gets false. That start then calls askOwnerToRaise(), which waits up to five seconds
 * for the holder's reply. Raise() turns an accepted call into raiseRequested.
 */
#include "recorderbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

namespace {

constexpr int raiseTimeoutMs = 5000;
const QString interfaceName = QStringLiteral("voicetake.Recorder");

} // namespace

RecorderBus::RecorderBus(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
}

bool RecorderBus::claim()
{
    if (!m_connection.isConnected())
        return false;
    m_connection.registerObject(
        objectPath, this, QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_connection.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

bool RecorderBus::askOwnerToRaise()
{
    const QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Raise"));
    return m_connection.call(call, QDBus::Block, raiseTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

void RecorderBus::Raise()
{
    // Only bus calls have a sender to check; a direct call raises at once.
    if (calledFromDBus()) {
        const QDBusReply<uint> caller = connection().interface()->serviceUid(message().service());
        if (!caller.isValid() || caller.value() != ::getuid()) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only the recorder's own user may raise it"));
            return;
        }
    }
    Q_EMIT raiseRequested();
}
