#pragma once

#include "facilities/connectivity.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// The system's answer: online when the service's host is reached without a gateway (loopback, a directly
// attached network), otherwise NetworkManager's reachability on the system bus where it runs, otherwise the
// presence of a default route. Asks afresh on every call (the host too); never fails, never waits on DNS.
class NetworkConnectivity : public Connectivity {
public:
    // `serviceHost` names the service's host when asked; without one only the way out counts.
    explicit NetworkConnectivity(std::function<QString()> serviceHost = {});
    bool isOnline() const override;

    // What NetworkManager's "State" says about a way out; nothing for a state that tells nothing.
    static std::optional<bool> fromNetworkManagerState(quint32 state);

    // Route tables in the kernel's text form (/proc/net/route, /proc/net/ipv6_route): true when
    // one holds a usable default route on an interface other than loopback.
    static bool hasDefaultRoute(const QByteArray& ipv4Table);
    static bool hasDefaultRoute6(const QByteArray& ipv6Table);

    // Whether `host` is reached without a gateway: on the loopback ("localhost", 127.0.0.0/8, ::1), or, for
    // a numeric IPv4 address, on a network that a usable route of `ipv4Table` without gateway covers.
    // Other host names are not looked up: they are left to the other rules.
    static bool reachesDirectly(const QString& host, const QByteArray& ipv4Table);

private:
    std::function<QString()> m_serviceHost;
};
