#pragma once

// shellverb's string table: the user-visible texts keyed by their resource numbers, and the texts
// without a number. Stateless; any thread.
#include <QString>

class ShellverbStrings {
public:
    enum Id {
        MenuText = 101,
    };

    static QString text(int id);
    // The file manager's status-line help for the command.
    static QString helpText();
    // The caption of every message box.
    static QString caption();
};
