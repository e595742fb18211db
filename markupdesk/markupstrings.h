#pragma once

// The editor's string table: captions, messages, and each command's button text and tool tip.
#include <QString>

class MarkupStrings {
public:
    // The text of a MarkupString or MarkupCommand number; empty for an unknown one.
    static QString text(int id);
    // The size box's items: "Normal", then "1 (8 pt)" to "7 (36 pt)".
    static QStringList fontSizeItems();
    // The "Save Progress" statuses by code: 1 pictures, 2 scripts, 3 style sheets, 4 done.
    static QString saveStatus(int code);
};
