#pragma once

// The texts of the folder dialog turned into what the agent takes: the members typed into the
// address box, the address book's choice merged into that box, and the web name made from a folder
// name. Stateless; any thread. Nothing fails: an unusable text gives no member list.
#include "core/memberlist.h"

#include <QString>
#include <QStringList>
#include <optional>

class AddressText {
public:
    // Addresses separated by line breaks, commas or semicolons, each trimmed of spaces, tabs and line
    // breaks; empty parts skipped. Nothing when any part holds no "@" (the whole text is dropped).
    static std::optional<MemberList> members(const QString& text);
    // The lines of the box and the chosen addresses as one sorted, case-insensitively unique list,
    // one per line (joined with "\r\n"). A chosen address is skipped when empty or without "@",
    // keeps only what follows its first "SMTP:", is trimmed and lower-cased.
    static QString mergeChosen(const QString& boxText, const QStringList& chosen);
    // The box's lines sorted and without repeats, as a cancelled address book leaves them.
    static QString sortedLines(const QString& boxText);
    // Letters a-z and A-Z, digits, "-" and "_" kept, a space becomes "-", anything else dropped.
    static QString webName(const QString& folderName);
};
