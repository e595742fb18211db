#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// Whether this computer has a way out to the Internet, as the agent's heartbeat asks it.
// NetworkManager's reachability where it runs; otherwise the presence of a default route.
class Connectivity {
public:
    static bool isOnline();

    // What NetworkManager's "State" says about a way out; nothing for a state that tells nothing.
    static std::optional<bool> fromNetworkManagerState(quint32 state);

    // Pins the answer (tests); std::nullopt gives the system's answer again.
    static void setOverride(std::optional<bool> online);

    // Route tables in the kernel's text form (/proc/net/route, /proc/net/ipv6_route): true when
    // one holds a usable default route on an interface other than loopback.
    static bool hasDefaultRoute(const QByteArray& ipv4Table);
    static bool hasDefaultRoute6(const QByteArray& ipv6Table);
};
