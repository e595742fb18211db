#pragma once

// What RemoveFormatting strips from a loaded morsel. The numbers are stored and passed by hosts, so
// they stay as they are; Formatting (31) is all of the first five and also unwraps spans and divs and
// cuts script elements out; TextOnly counts only together with Background (36).
#include <QFlags>

enum class CleanupFlag : int {
    Tables = 1,
    Fonts = 2,
    Background = 4,
    Scripts = 8,
    Positioning = 16,
    TextOnly = 32,
    Formatting = 31,
    ConvertToText = 36,
};
Q_DECLARE_FLAGS(CleanupFlags, CleanupFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(CleanupFlags)
