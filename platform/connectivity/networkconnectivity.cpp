#include "connectivity/networkconnectivity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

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

// The host as an IPv4 address in the kernel's (network) byte order; IPv4-mapped IPv6 addresses count.
std::optional<in_addr_t> numericIpv4(const QByteArray& host)
{
    in_addr address {};
    if (inet_pton(AF_INET, host.constData(), &address) == 1)
        return address.s_addr;
    in6_addr address6 {};
    if (inet_pton(AF_INET6, host.constData(), &address6) == 1 && IN6_IS_ADDR_V4MAPPED(&address6)) {
        in_addr_t mapped = 0;
        std::memcpy(&mapped, address6.s6_addr + 12, sizeof mapped);
        return mapped;
    }
    return std::nullopt;
}

bool isLoopback(const QByteArray& host, std::optional<in_addr_t> ipv4)
{
    if (host == "localhost")
        return true;
    if (ipv4)
        return (ntohl(*ipv4) >> 24) == 127;
    in6_addr address6 {};
    return inet_pton(AF_INET6, host.constData(), &address6) == 1 && IN6_IS_ADDR_LOOPBACK(&address6);
}

// A usable route without gateway whose destination and mask cover `address`; the table prints addresses
// as the hexadecimal of their network-order bytes read as one native word, as in_addr holds them.
bool attachedRouteCovers(const QByteArray& ipv4Table, in_addr_t address)
{
    const QList<QByteArray> lines = ipv4Table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8 || fields.at(2) != "00000000" || !usableRoute(fields.at(0), fields.at(3)))
            continue;
        bool destinationOk = false;
        bool maskOk = false;
        const quint32 destination = fields.at(1).toUInt(&destinationOk, 16);
        const quint32 mask = fields.at(7).toUInt(&maskOk, 16);
        if (destinationOk && maskOk && (address & mask) == destination)
            return true;
    }
    return false;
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

NetworkConnectivity::NetworkConnectivity(std::function<QString()> serviceHost)
    : m_serviceHost(std::move(serviceHost))
{
}

bool NetworkConnectivity::isOnline() const
{
    // A service on the loopback or the LAN is reachable with no way out to the Internet.
    if (m_serviceHost && reachesDirectly(m_serviceHost(), readTable("/proc/net/route")))
        return true;
    if (const auto answer = networkManagerAnswer())
        return *answer;
    return hasDefaultRoute(readTable("/proc/net/route")) || hasDefaultRoute6(readTable("/proc/net/ipv6_route"));
}

std::optional<bool> NetworkConnectivity::fromNetworkManagerState(quint32 state)
{
    // 70 connected to the Internet, 60 to a site, 50 to local networks only: a service there is reachable.
    // 10 to 40 asleep, disconnected, disconnecting or on the way; anything else (0) is unknown.
    if (state == 50 || state == 60 || state == 70)
        return true;
    if (state >= 10 && state <= 40)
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

bool NetworkConnectivity::reachesDirectly(const QString& host, const QByteArray& ipv4Table)
{
    QByteArray name = host.trimmed().toLower().toLatin1();
    if (name.startsWith('[') && name.endsWith(']'))
        name = name.mid(1, name.size() - 2);
    if (name.endsWith('.'))
        name.chop(1);
    if (name.isEmpty())
        return false;
    const std::optional<in_addr_t> ipv4 = numericIpv4(name);
    if (isLoopback(name, ipv4))
        return true;
    return ipv4 && attachedRouteCovers(ipv4Table, *ipv4);
}
