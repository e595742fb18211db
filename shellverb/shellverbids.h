#pragma once

// shellverb's resource numbers: the position of its command among those it adds. Constants only:
// nothing is owned, any thread may read them, nothing can fail.

namespace ShellverbIds {

// The one command the menu offers, at this position among the commands added.
inline constexpr int uploadCommandPosition = 0;

} // namespace ShellverbIds
