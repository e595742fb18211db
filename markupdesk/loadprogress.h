#pragma once

// Loading progress as the editor reports it: a percentage of a maximum, truncated, at most 100;
// nothing for 0, a maximum of 0 or less, or a negative value.
#include <QtGlobal>

#include <optional>

class LoadProgress {
public:
    static std::optional<int> percent(qint64 progress, qint64 maximum);
};
