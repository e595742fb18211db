#include "networkconnectivity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QList>

namespace {

constexpr quint32 routeUp = 0x0001;
constexpr quint32 routeReject = 0x0200;

QByteArray readTable(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool usableRoute(const QByteArray& interface, const QByteArray& flagsHex)
{
    bool ok = false;
    const quint32 flags = flagsHex.toUInt(&ok, 16);
    return ok && interface != "lo" && (flags & routeUp) && !(flags & routeReject);
}

constexpr int networkManagerTimeoutMs = 1000;

// NetworkManager's overall state, asked on the system bus; nothing when it does not run there.
std::optional<bool> networkManagerAnswer()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"),
        QStringLiteral("/org/freedesktop/NetworkManager"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("State");
    const QDBusMessage reply = bus.call(get, QDBus::Block, networkManagerTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const uint state = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt(&ok);
    return ok ? NetworkConnectivity::fromNetworkManagerState(state) : std::nullopt;
}

} // namespace

bool NetworkConnectivity::isOnline() const
{
    if (const auto answer = networkManagerAnswer())
        return *answer;
    return hasDefaultRoute(readTable("/proc/net/route")) || hasDefaultRoute6(readTable("/proc/net/ipv6_route"));
}

std::optional<bool> NetworkConnectivity::fromNetworkManagerState(quint32 state)
{
    // 70 connected to the Internet, 60 to a site only; 10 to 50 asleep, disconnected, on the way, or
    // local only; anything else (0) is unknown.
    if (state == 60 || state == 70)
        return true;
    if (state >= 10 && state <= 50)
        return false;
    return std::nullopt;
}

bool NetworkConnectivity::hasDefaultRoute(const QByteArray& ipv4Table)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line names the columns.
    const QList<QByteArray> lines = ipv4Table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() >= 8 && fields.at(1) == "00000000" && fields.at(7) == "00000000"
            && usableRoute(fields.at(0), fields.at(3)))
            return true;
    }
    return false;
}

bool NetworkConnectivity::hasDefaultRoute6(const QByteArray& ipv6Table)
{
    // Destination, prefix length, source, source prefix, next hop, metric, use, refcount, flags, iface.
    static const QByteArray anyAddress(32, '0');
    const QList<QByteArray> lines = ipv6Table.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 10 && fields.at(0) == anyAddress && fields.at(1) == "00"
            && usableRoute(fields.at(9), fields.at(8)))
            return true;
    }
    return false;
}
