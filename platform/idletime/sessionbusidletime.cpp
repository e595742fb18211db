#include "idletime/sessionbusidletime.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <algorithm>
#include <limits>

namespace {

// The first argument of a reply of exactly `signature`; nothing for an error, a time-out or another shape.
std::optional<quint64> askNumber(const QDBusMessage& call, const char* signature, int timeoutMs)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String(signature))
        return std::nullopt;
    return reply.arguments().constFirst().toULongLong();
}

} // namespace

SessionBusIdleTime::SessionBusIdleTime(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

std::optional<quint32> SessionBusIdleTime::idleMilliseconds() const
{
    std::optional<quint64> idle = mutterIdleTime();
    if (!idle)
        idle = screenSaverIdleTime();
    if (!idle)
        return 0;
    return quint32(std::min<quint64>(*idle, std::numeric_limits<quint32>::max()));
}

bool SessionBusIdleTime::isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::optional<quint64> SessionBusIdleTime::mutterIdleTime() const
{
    // Milliseconds since the last input on any device.
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
        QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), QStringLiteral("org.gnome.Mutter.IdleMonitor"),
        QStringLiteral("GetIdletime"));
    return askNumber(call, "t", m_timeoutMs);
}

std::optional<quint64> SessionBusIdleTime::screenSaverIdleTime() const
{
    // KDE answers in milliseconds, though the draft interface named seconds. Read as milliseconds, a
    // seconds answer makes the user look active, which keeps the session refreshed rather than stopping it.
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("GetSessionIdleTime"));
    return askNumber(call, "u", m_timeoutMs);
}
