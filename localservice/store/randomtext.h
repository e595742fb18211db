#pragma once

#include <QString>

// Unguessable identifiers from the system's random source.
class RandomText {
public:
    // Base64url without padding of `bytes` random bytes.
    static QString urlSafe(int bytes);
    // Lower-case hex of `bytes` random bytes.
    static QString hex(int bytes);

private:
    static QByteArray randomBytes(int bytes);
};
