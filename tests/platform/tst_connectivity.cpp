#include "networkconnectivity.h"

#include <QTest>

namespace {

const QByteArray ipv4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

QByteArray ipv4Route(const char* iface, const char* destination, const char* flags, const char* mask)
{
    return QByteArray(iface) + '\t' + destination + "\t010200C0\t" + flags + "\t0\t0\t0\t" + mask + "\t0\t0\t0\n";
}

QByteArray ipv6Route(const char* destination, const char* prefix, const char* flags, const char* iface)
{
    const QByteArray zero(32, '0');
    return QByteArray(destination) + ' ' + prefix + ' ' + zero + " 00 " + zero + " 00000400 00000002 00000000 " + flags
        + "     " + iface + '\n';
}

} // namespace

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
        QTest::newRow("local only") << 50u << 0;
        QTest::newRow("site") << 60u << 1;
        QTest::newRow("global") << 70u << 1;
        QTest::newRow("a state of a later version") << 80u << -1;
    }

    void networkManagerStates()
    {
        QFETCH(quint32, state);
        QFETCH(int, answer);
        const std::optional<bool> online = NetworkConnectivity::fromNetworkManagerState(state);
        QCOMPARE(online ? int(*online) : -1, answer);
    }

    void ipv4_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<bool>("online");
        QTest::newRow("default route") << ipv4Header + ipv4Route("eth0", "00000000", "0003", "00000000") << true;
        QTest::newRow("after a local route") << ipv4Header + ipv4Route("eth0", "000200C0", "0001", "00FFFFFF")
                + ipv4Route("wlan0", "00000000", "0003", "00000000")
                                             << true;
        QTest::newRow("local routes only") << ipv4Header + ipv4Route("eth0", "000200C0", "0001", "00FFFFFF") << false;
        QTest::newRow("default route down") << ipv4Header + ipv4Route("eth0", "00000000", "0002", "00000000") << false;
        QTest::newRow("rejecting default") << ipv4Header + ipv4Route("eth0", "00000000", "0201", "00000000") << false;
        QTest::newRow("loopback") << ipv4Header + ipv4Route("lo", "00000000", "0001", "00000000") << false;
        QTest::newRow("header only") << ipv4Header << false;
        QTest::newRow("no table") << QByteArray() << false;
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
};

QTEST_GUILESS_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
