#pragma once

#include <QString>

class AgentSettings;

// Where one web-service call goes: copied into every service client when it is made.
struct ConnectionSettings {
    QString endPointUrl;
    QString proxyServer;
    QString proxyPort;

    static ConnectionSettings fromAgentSettings(AgentSettings& settings);
};
