#pragma once

#include <QString>

// The chime for a new notice from the service: the install folder's wav/new_message.wav, played by
// the desktop's sound player in a process of its own so the agent never waits and never keeps a
// sound stack loaded. A missing file or player stays silent.
class NoticeSound {
public:
    static QString defaultFile();
    // True when a player was started.
    static bool play(const QString& file = defaultFile());
};
