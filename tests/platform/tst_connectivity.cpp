/*
 * Checks NetworkConnectivity's decisions against fixed inputs: a NetworkManager state number, IPv4
 * and IPv6 route tables in the kernel's text layout, and whether a host is reached without a
 * gateway. The helpers in the anonymous namespace build table lines. The first two take
 * hexadecimal fields as written, while ipv4Network converts dotted addresses into the kernel's
 * printed form. Each _data slot fills rows that the slot of the same name fetches and checks with
 * one static call. The last test builds the object with a host function and checks that isOnline
 * calls it again on every query.
 */
#include "connectivity/networkconnectivity.h"

#include <QTest>

#include <arpa/inet.h>

namespace {

// Column titles of the IPv4 table; the rows built below follow this column order, and the
// header-only row shows that a table with no routes counts as offline.
const QByteArray ipv4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

QByteArray ipv4Route(const char* iface, const char* destination, const char* flags, const char* mask)
{
    // The gateway column is the same on every row, so rows differ only in interface, destination,
    // flags and mask, the fields the parser has to weigh.
    return QByteArray(iface) + '\t' + destination + "\t010200C0\t" + flags + "\t0\t0\t0\t" + mask + "\t0\t0\t0\n";
}

// Builds one line of the IPv6 table: destination and prefix length in hex, then a zeroed source
// and next hop, fixed metric and counters, flags and interface. The prefix is hexadecimal, so "40"
// in ipv6_data means a 64-bit prefix.
QByteArray ipv6Route(const char* destination, const char* prefix, const char* flags, const char* iface)
{
    const QByteArray zero(32, '0');
    return QByteArray(destination) + ' ' + prefix + ' ' + zero + " 00 " + zero + " 00000400 00000002 00000000 " + flags
        + "     " + iface + '\n';
}

// A route as the kernel prints it: each address the hexadecimal of its network-order bytes read as one word.
QByteArray ipv4Network(
    const char* iface, const char* destination, const char* mask, const char* gateway, const char* flags = "0001")
{
    const auto hex = [](const char* address) {
        in_addr parsed {};
        inet_pton(AF_INET, address, &parsed);
        return QByteArray::number(quint32(parsed.s_addr), 16).toUpper().rightJustified(8, '0');
    };
    return QByteArray(iface) + '\t' + hex(destination) + '\t' + hex(gateway) + '\t' + flags + "\t0\t0\t0\t" + hex(mask)
        + "\t0\t0\t0\n";
}

} // namespace

using namespace Qt::StringLiterals;

class TestConnectivity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void networkManagerStates_data()
    {
        QTest::addColumn<quint32>("state");
        QTest::addColumn<int>("answer"); // -1: tells nothing, the route table decides
        QTest::newRow("unknown") << 0u << -1;
        QTest::newRow("asleep") << 10u << 0;
        QTest::newRow("disconnected") << 20u << 0;
        QTest::newRow("connecting") << 40u << 0;
        QTest::newRow("local only: a service on the LAN is reachable") << 50u << 1;
        QTest::newRow("site") << 60u << 1;
        QTest::newRow("global") << 70u << 1;
        // A number outside the known states gives no answer rather than offline, the same as state
        // 0.
        QTest::newRow("a state of a later version") << 80u << -1;
    }

    void networkManagerStates()
    {
        QFETCH(quint32, state);
        QFETCH(int, answer);
        const std::optional<bool> online = NetworkConnectivity::fromNetworkManagerState(state);
        // Folds the three outcomes into one int so that one column holds them: nullopt becomes -1,
        // false 0, true 1.
        QCOMPARE(online ? int(*online) : -1, answer);
    }

    void ipv4_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<bool>("online");
        QTest::newRow("default route") << ipv4Header + ipv4Route("eth0", "00000000", "0003", "00000000") << true;
        // A local route ahead of the default must not end the search; the parser has to scan past
        // lines that are not default routes.
        QTest::newRow("after a local route") << ipv4Header + ipv4Route("eth0", "000200C0", "0001", "00FFFFFF")
                + ipv4Route("wlan0", "00000000", "0003", "00000000")
                                             << true;
        QTest::newRow("local routes only") << ipv4Header + ipv4Route("eth0", "000200C0", "0001", "00FFFFFF") << false;
        // This row and the next two share the all-zero destination and mask of a default route, so
        // only the flags and the interface can make them offline.
        QTest::newRow("default route down") << ipv4Header + ipv4Route("eth0", "00000000", "0002", "00000000") << false;
        QTest::newRow("rejecting default") << ipv4Header + ipv4Route("eth0", "00000000", "0201", "00000000") << false;
        QTest::newRow("loopback") << ipv4Header + ipv4Route("lo", "00000000", "0001", "00000000") << false;
        QTest::newRow("header only") << ipv4Header << false;
        QTest::newRow("no table") << QByteArray() << false;
        // Lines that don't fit the columns give offline rather than a failure.
        QTest::newRow("garbage") << QByteArray("Iface\n\x01\x02 zz\n") << false;
    }

    void ipv4()
    {
        QFETCH(QByteArray, table);
        QFETCH(bool, online);
        QCOMPARE(NetworkConnectivity::hasDefaultRoute(table), online);
    }

    void ipv6_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<bool>("online");
        const QByteArray any(32, '0');
        QTest::newRow("default route") << ipv6Route(any.constData(), "00", "00000003", "eth0") << true;
        // Same all-zero destination and prefix as a real default route, so only the flags or the
        // lo interface can rule it out.
        QTest::newRow("the kernel's unreachable default")
            << ipv6Route(any.constData(), "00", "00200200", "lo") << false;
        QTest::newRow("link-local only") << ipv6Route("fe800000000000000000000000000000", "40", "00000001", "eth0")
                                         << false;
        QTest::newRow("no table") << QByteArray() << false;
    }

    void ipv6()
    {
        QFETCH(QByteArray, table);
        QFETCH(bool, online);
        QCOMPARE(NetworkConnectivity::hasDefaultRoute6(table), online);
    }

    void reachesDirectly_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<bool>("direct");
        // Two routes: the LAN with no gateway and the helper's default flags, and the default
        // route through 192.168.1.1. Hosts on the LAN match the first; every other host matches
        // only the second, which has a gateway.
        const QByteArray lan = ipv4Header + ipv4Network("eth0", "192.168.1.0", "255.255.255.0", "0.0.0.0")
            + ipv4Network("eth0", "0.0.0.0", "0.0.0.0", "192.168.1.1", "0003");
        // The loopback rows pass no table, so loopback must be decided before any route is read.
        const QByteArray none;
        QTest::newRow("localhost") << u"localhost"_s << none << true;
        QTest::newRow("localhost, any case and a root dot") << u" LocalHost. "_s << none << true;
        QTest::newRow("IPv4 loopback") << u"127.0.0.1"_s << none << true;
        QTest::newRow("anywhere in 127/8") << u"127.8.9.10"_s << none << true;
        QTest::newRow("IPv6 loopback") << u"::1"_s << none << true;
        QTest::newRow("IPv6 loopback in brackets") << u"[::1]"_s << none << true;
        QTest::newRow("on the LAN") << u"192.168.1.20"_s << lan << true;
        // The IPv4-mapped form is judged as its IPv4 address, 192.168.1.20.
        QTest::newRow("on the LAN, IPv4-mapped") << u"::ffff:192.168.1.20"_s << lan << true;
        QTest::newRow("first route of two") << u"10.0.0.7"_s
                                            << ipv4Header + ipv4Network("wg0", "10.0.0.0", "255.0.0.0", "0.0.0.0")
                + ipv4Network("eth0", "192.168.1.0", "255.255.255.0", "0.0.0.0")
                                            << true;
        QTest::newRow("a host route") << u"10.9.8.7"_s
                                      << ipv4Header + ipv4Network("tun0", "10.9.8.7", "255.255.255.255", "0.0.0.0")
                                      << true;
        QTest::newRow("next to the LAN") << u"192.168.2.20"_s << lan << false;
        QTest::newRow("behind the default gateway") << u"8.8.8.8"_s << lan << false;
        QTest::newRow("behind another gateway")
            << u"172.16.0.5"_s << ipv4Header + ipv4Network("eth0", "172.16.0.0", "255.255.0.0", "192.168.1.1", "0003")
            << false;
        QTest::newRow("LAN route down") << u"192.168.1.20"_s
                                        << ipv4Header
                + ipv4Network("eth0", "192.168.1.0", "255.255.255.0", "0.0.0.0", "0000")
                                        << false;
        QTest::newRow("LAN route rejecting")
            << u"192.168.1.20"_s << ipv4Header + ipv4Network("eth0", "192.168.1.0", "255.255.255.0", "0.0.0.0", "0201")
            << false;
        // Names other than localhost are not resolved, so they never count as direct.
        QTest::newRow("a name is not looked up") << u"service.example.org"_s << lan << false;
        QTest::newRow("no host") << QString() << lan << false;
        QTest::newRow("not an address") << u"192.168.1.300"_s << lan << false;
        // The table holds only IPv4 routes, so no IPv6 address apart from loopback can match one
        // here.
        QTest::newRow("IPv6 on the LAN is left to the other rules") << u"fd00::5"_s << lan << false;
        QTest::newRow("garbage table") << u"192.168.1.20"_s << QByteArray("Iface\n\x01\x02 zz\n") << false;
    }

    void reachesDirectly()
    {
        QFETCH(QString, host);
        QFETCH(QByteArray, table);
        QFETCH(bool, direct);
        QCOMPARE(NetworkConnectivity::reachesDirectly(host, table), direct);
    }

    // Whatever the network says, a service on this computer is reachable; the host is asked every time.
    void loopbackServiceIsOnline()
    {
        QString host = u"127.0.0.1"_s;
        int asked = 0;
        // The lambda captures host by reference, so the change made below is seen on the next
        // call.
        const NetworkConnectivity connectivity([&] {
            ++asked;
            return host;
        });
        QVERIFY(connectivity.isOnline());
        host = u"localhost"_s;
        QVERIFY(connectivity.isOnline());
        // Two calls show that the host is not fixed when the object is built.
        QCOMPARE(asked, 2);
    }
};

QTEST_GUILESS_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
