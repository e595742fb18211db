#pragma once

#include "vistrel_core_export.h"

// One rule of a window's layout table. Tables are arrays ending with LayoutRule::end(); the last
// two fields are scratch written by every layout, so a table must not be laid out twice at once.
namespace Layout {

// Metrics of a child, in this order; BothEdges only as the reference of a centring rule.
enum Metric : int { Left = 0, Top = 1, Right = 2, Bottom = 3, Width = 4, Height = 5, BothEdges = 6 };

enum Action : int { Stretch = 0, Move = 1, CenterVertical = 2, CenterHorizontal = 3, End = 4 };

// Control identifiers no child may use: the parent's client area, and the end of the child list.
constexpr int ParentId = 65536;
constexpr int EndId = 65537;

}

struct VISTREL_CORE_EXPORT LayoutRule {
    int action = Layout::End;
    int metric = 0; // the child's metric set by Stretch and Move; -1 for centring
    int childId = 0; // the child, or the first of a centred range
    int lastChildId = 0; // last of a centred range
    int referenceMetric = 0;
    int referenceId = 0; // a child, or Layout::ParentId
    int percentage = 0; // of a width or height reference
    int offset = 0; // dialog units
    int applied = 0; // scratch: resolved in the current layout
    int pixelOffset = 0; // scratch: offset converted for the current layout

    static constexpr LayoutRule stretch(
        int childId, int metric, int referenceId, int referenceMetric, int offset = 0, int percentage = 0)
    {
        return { Layout::Stretch, metric, childId, 0, referenceMetric, referenceId, percentage, offset };
    }
    static constexpr LayoutRule move(
        int childId, int metric, int referenceId, int referenceMetric, int offset = 0, int percentage = 0)
    {
        return { Layout::Move, metric, childId, 0, referenceMetric, referenceId, percentage, offset };
    }
    static constexpr LayoutRule center(int action, int firstId, int lastId, int referenceId,
        int referenceMetric = Layout::BothEdges, int offset = 0, int percentage = 0)
    {
        return { action, -1, firstId, lastId, referenceMetric, referenceId, percentage, offset };
    }
    static constexpr LayoutRule end() { return {}; }
};
