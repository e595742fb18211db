#pragma once

#include <string>

// Ends one open connection of this process without a word, found by its two ends; used by the
// "close" upload fault to look like a dropped network.
class ConnectionDrop {
public:
    static bool drop(const std::string& peerAddress, int peerPort, int localPort);
};
