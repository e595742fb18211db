#pragma once

#include <QString>

class AgentSettings;

// Where one web-service call goes: copied into every service client when it is made.
struct ConnectionSettings {
    QString endPointUrl;
    QString proxyServer;
    QString proxyPort;
    // The longest one call may take from connecting to the last byte of its answer: a peer that
    // never answers fails after about a minute anyway, one that sends a trickle fails here.
    qint64 timeLimitMs = defaultTimeLimitMs;

    static constexpr qint64 defaultTimeLimitMs = 120 * 1000;

    static ConnectionSettings fromAgentSettings(AgentSettings& settings);
};
