#pragma once

#include "connectivity.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The system's answer: NetworkManager's reachability on the system bus where it runs, otherwise the
// presence of a default route. Asks afresh on every call; never fails, an unknown state is a route check.
class NetworkConnectivity : public Connectivity {
public:
    bool isOnline() const override;

    // What NetworkManager's "State" says about a way out; nothing for a state that tells nothing.
    static std::optional<bool> fromNetworkManagerState(quint32 state);

    // Route tables in the kernel's text form (/proc/net/route, /proc/net/ipv6_route): true when
    // one holds a usable default route on an interface other than loopback.
    static bool hasDefaultRoute(const QByteArray& ipv4Table);
    static bool hasDefaultRoute6(const QByteArray& ipv6Table);
};
