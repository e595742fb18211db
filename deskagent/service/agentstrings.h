#pragma once

#include <QString>

// The agent's string table: user-visible texts keyed by their resource numbers.
class AgentStrings {
public:
    enum Id {
        ConnectFailed = 117,
        ClientVersion = 120,
    };

    static QString text(int id);
};
