#pragma once

// The agent's automation contract on the session bus: names, paths and the values its replies carry.
// Constants only: nothing is owned, any thread may read them, nothing can fail.
#include <QLatin1StringView>

namespace AgentBusContract {

// The well-known name the running agent owns; the bus starts the agent when a client asks for it.
inline constexpr QLatin1StringView serviceName("deskagent.PollingClient");

// The factory; each instance it makes lives at the instance prefix followed by a number.
inline constexpr QLatin1StringView factoryPath("/PollingClient");
inline constexpr QLatin1StringView instancePathPrefix("/PollingClient/");
inline constexpr QLatin1StringView factoryInterface("deskagent.PollingClientFactory");
inline constexpr QLatin1StringView createInstanceMember("CreateInstance");
inline constexpr QLatin1StringView newDataSignal("NewData");

// What an instance offers, and the interface through which its client lets it go.
inline constexpr QLatin1StringView instanceInterface("deskagent.IPollingClient");
inline constexpr QLatin1StringView instanceLifeInterface("deskagent.PollingClientInstance");
inline constexpr QLatin1StringView releaseMember("Release");

// The running agent itself: a second start asks it to show its window.
inline constexpr QLatin1StringView agentPath("/Agent");
inline constexpr QLatin1StringView agentInterface("deskagent.Agent");
inline constexpr QLatin1StringView showMember("Show");

// Any program of the user may broadcast this signal to end the agent.
inline constexpr QLatin1StringView closeSignalInterface("deskagent.Gateway");
inline constexpr QLatin1StringView closeSignal("QZ_CloseGateway");

// Every reply of an instance starts with one of these; after Failed, LastErrorMessage tells why.
enum Result : int {
    Done = 0,
    Failed = 1,
};

// Flags travel as -1 for true and 0 for false; an incoming flag is true only when it is -1.
inline constexpr int flagTrue = -1;
inline constexpr int flagFalse = 0;
inline constexpr int flag(bool value) { return value ? flagTrue : flagFalse; }
inline constexpr bool isTrue(int flag) { return flag == flagTrue; }

} // namespace AgentBusContract
