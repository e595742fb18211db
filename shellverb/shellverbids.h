#pragma once

// shellverb's resource numbers and the file-manager menu's flags and request types. Constants only:
// nothing is owned, any thread may read them, nothing can fail.

namespace ShellverbIds {

// The one command the menu offers, at this position among the commands added.
inline constexpr int uploadCommandPosition = 0;
// The command text that is accepted without running anything.
inline constexpr char grabVerb[] = "grab";

// Flags of a menu query: only the default item is wanted.
inline constexpr unsigned menuDefaultOnly = 0x1;

// What a command-string request asks for.
enum class CommandString {
    VerbA,
    HelpTextA,
    ValidateA,
    VerbW,
    HelpTextW,
    ValidateW,
};

} // namespace ShellverbIds
