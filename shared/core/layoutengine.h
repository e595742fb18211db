#pragma once

#include "vistrel_core_export.h"

#include "core/layoutrule.h"

#include <span>

class LayoutWindow;

// Positions a window's children by its rule table: every metric a rule sets is forgotten, the rules
// are tried in passes until none more can be resolved, and the changed children move in one batch.
// A table that does not fit its window is reported in a message box and the layout fails.
class VISTREL_CORE_EXPORT LayoutEngine {
public:
    explicit LayoutEngine(LayoutWindow& window);

    // The table ends at its first End rule (or at the end of the span). True when every rule
    // resolved and every child is fully placed; a minimised window succeeds without moving anything.
    bool apply(std::span<LayoutRule> rules);

private:
    LayoutWindow& m_window;
};

inline bool applyLayout(LayoutWindow& window, std::span<LayoutRule> rules) { return LayoutEngine(window).apply(rules); }
