// Laying out the item page (32 rules, 16 children) on an in-memory window, against the window
// traffic alone (reading the children and moving the same number of them) in the same run.
#include "core/layoutengine.h"
#include "core/memorylayoutwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// Each timing round averages over this many calls, and the result is the median of `rounds` such
// per-call averages, so one slow round does not decide the figure.
constexpr int callsPerRound = 20000;
constexpr int rounds = 15;
// Rules that use P as their anchor tie a child's edge to the window's client area rather than to
// another child.
constexpr int P = Layout::ParentId;

// Each rule names a child, one of its edges, the child or parent edge it follows, and an optional
// offset in pixels. The list closes with L::end(), which main leaves out when it prints the rule
// count.
std::vector<LayoutRule> itemPageRules()
{
    using L = LayoutRule;
    using namespace Layout;
    return {
        L::move(228, Top, P, Top, 3),
        L::move(228, Left, P, Left, 3),
        L::move(202, Left, 228, Left),
        L::move(202, Top, 228, Bottom, 1),
        L::move(229, Top, 202, Bottom, 4),
        L::move(203, Top, 229, Bottom, 1),
        L::move(210, Left, 203, Left),
        L::move(211, Left, 210, Right, 2),
        L::move(241, Top, 202, Top),
        L::move(241, Right, P, Right, -5),
        L::stretch(203, Right, 241, Left, -5),
        L::stretch(203, Bottom, 241, Bottom),
        L::move(238, Top, 228, Top),
        L::move(238, Left, 241, Left),
        L::stretch(202, Right, 241, Left, -5),
        L::move(210, Bottom, P, Bottom, -16),
        L::move(211, Top, 210, Top),
        L::move(217, Top, 241, Bottom, 2),
        L::move(217, Left, 241, Left, 18),
        L::move(229, Left, 202, Left),
        L::move(203, Left, 229, Left),
        L::move(230, Top, 203, Bottom, 3),
        L::move(230, Left, 203, Left),
        L::move(204, Left, 230, Left),
        L::move(204, Top, 230, Bottom, 1),
        L::move(218, Right, 203, Right),
        L::move(218, Top, 204, Top, 2),
        L::move(201, Top, 218, Top),
        L::move(201, Right, 218, Left, -2),
        L::move(219, Top, 218, Top),
        L::move(219, Right, 201, Left, -2),
        L::stretch(204, Right, 219, Left, -3),
        L::end(),
    };
}

// The item page as created: 264 x 171 dialog units at 6 x 13 pixels per 4 x 8 units.
void addItemPageChildren(MemoryLayoutWindow& window)
{
    // Rectangles are in pixels. For example, 264 x 171 units at 6/4 and 13/8 pixels per unit gives
    // 396 x 277.875, or 396 x 278, which is the smaller of the two client sizes used per call.
    const QList<QPair<int, QRect>> children {
        { 228, QRect(7, 7, 120, 13) },
        { 202, QRect(7, 21, 240, 20) },
        { 237, QRect(7, 47, 60, 13) },
        { 207, QRect(7, 61, 240, 20) },
        { 229, QRect(7, 47, 120, 13) },
        { 203, QRect(7, 61, 240, 90) },
        { 230, QRect(7, 158, 330, 13) },
        { 204, QRect(7, 172, 200, 20) },
        { 219, QRect(220, 175, 45, 13) },
        { 201, QRect(268, 175, 5, 13) },
        { 218, QRect(276, 175, 70, 13) },
        { 217, QRect(280, 150, 70, 13) },
        { 238, QRect(260, 7, 60, 13) },
        { 241, QRect(260, 21, 120, 120) },
        { 210, QRect(7, 240, 150, 12) },
        { 211, QRect(160, 240, 30, 13) },
    };
    // Children are added in list order, so each child's index matches its position here. The
    // baseline relies on this when it places children by index.
    for (const auto& [id, rect] : children)
        window.addChild(id, rect);
}

// Each round times `callsPerRound` calls and turns the elapsed time into nanoseconds per call. The
// per-round figures are sorted and the middle one is returned. The call number is passed to `work`
// so that it can vary what it does from call to call.
template <typename Work> double medianNsPerCall(Work work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        for (int call = 0; call < callsPerRound; ++call)
            work(call);
        times.push_back(double(timer.nsecsElapsed()) / callsPerRound);
    }
    std::sort(times.begin(), times.end());
    // With 15 rounds this is index 7, the exact middle, since the count is odd.
    return times[times.size() / 2];
}

// Two sizes in turn, as while the user drags the window's edge.
QRect clientRectOfCall(int call) { return call % 2 ? QRect(0, 0, 396, 278) : QRect(0, 0, 452, 310); }

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    MemoryLayoutWindow window;
    addItemPageChildren(window);
    std::vector<LayoutRule> rules = itemPageRules();
    // An untimed first layout checks that the rules fit these children. A false result or any
    // logged message ends the run with status 1 before anything is timed.
    if (!applyLayout(window, rules) || !window.messages().isEmpty()) {
        out << "the item page table does not fit its window\n";
        return 1;
    }
    // The baseline below moves exactly this many children, so both sides move the same number.
    const int moved = window.placedCount();

    bool allApplied = true;
    const double layoutNs = medianNsPerCall([&](int call) {
        window.setClientRect(clientRectOfCall(call));
        // applyLayout comes first in the `&&`, so it runs on every call even after a failure. A
        // single false result marks the whole run failed.
        allApplied = applyLayout(window, rules) && allApplied;
    });

    // A separate window keeps the baseline's moves from disturbing the geometry that the layout
    // window works on.
    MemoryLayoutWindow plain;
    addItemPageChildren(plain);
    const double plainNs = medianNsPerCall([&](int call) {
        plain.setClientRect(clientRectOfCall(call));
        const QList<LayoutWindow::Child> children = plain.children();
        QList<LayoutWindow::Placement> placements;
        // This takes the first `moved` children by index, reading each one's current rectangle.
        // Odd calls shift a child one pixel right and even calls leave it where it is.
        for (int i = 0; i < moved && i < children.size(); ++i)
            placements.append({ i, children[i].rect.translated(call % 2, 0) });
        // The children are placed in one batch and then invalidated one by one. Together these
        // make up the window traffic that the layout is compared against.
        plain.placeChildren(placements);
        for (const LayoutWindow::Placement& placement : placements)
            plain.invalidateChild(placement.index);
    });

    // One is subtracted from the size to leave out the closing L::end() entry.
    out << "bench_layout: item page, " << (rules.size() - 1) << " rules, " << moved << " children moved\n";
    out << "  applyLayout:               " << QString::number(layoutNs / 1000.0, 'f', 2) << " us/call"
        << (allApplied ? "" : " (some layouts failed)") << "\n";
    out << "  plain moves (baseline):    " << QString::number(plainNs / 1000.0, 'f', 2) << " us/call\n";
    // A ratio above 1 means the layout costs more than the bare window traffic.
    out << "  ratio layout / baseline:   " << QString::number(layoutNs / plainNs, 'f', 1) << "\n";
    // Timings are printed even when a timed layout failed, but in that case the exit status is 1.
    return allApplied ? 0 : 1;
}
