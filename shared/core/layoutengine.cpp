/*
 * Lays out a window's children from a table of rules. Each rule sets one edge or size of a child
 * from a metric of another child or of the parent, or centres a range of children along one axis.
 * apply builds one record per child, with the parent first. RuleResolver clears every metric a
 * rule will set, then applies rules pass after pass until no more can be applied, because a rule
 * waits until its reference metric is known. Centring resolves its children's own edge rules on a
 * scratch copy and shifts the result as a whole. Finished children are placed in one call, and
 * each missing metric is reported.
 */
#include "core/layoutengine.h"

#include "core/dialogunits.h"
#include "core/layoutwindow.h"

#include <QCoreApplication>

#include <array>
#include <vector>

namespace {

// Indexes value and known; metricName lists the metrics in the order the ChildRecord constructor
// fills them.
constexpr int metricCount = 6;

// Metrics from Left through Height; anything else, such as BothEdges, is only accepted as a
// centring reference.
bool isSizeOrSide(int metric) { return metric >= Layout::Left && metric <= Layout::Height; }

bool isVertical(int metric) { return metric == Layout::Top || metric == Layout::Bottom || metric == Layout::Height; }

bool isCentring(int action) { return action == Layout::CenterVertical || action == Layout::CenterHorizontal; }

// A Move keeps the size, so the side opposite the moved one must be recomputed. Sizes have no
// opposite and get -1, which release reports as an invalid side.
int oppositeSide(int metric)
{
    switch (metric) {
    case Layout::Left:
        return Layout::Right;
    case Layout::Right:
        return Layout::Left;
    case Layout::Top:
        return Layout::Bottom;
    case Layout::Bottom:
        return Layout::Top;
    default:
        return -1;
    }
}

// The metric that gives way when a side or size is stretched.
int yieldingMetric(int metric)
{
    // Stretching Left keeps Right and lets Width change; stretching Width keeps Left and moves
    // Right.
    switch (metric) {
    case Layout::Left:
    case Layout::Right:
        return Layout::Width;
    case Layout::Top:
    case Layout::Bottom:
        return Layout::Height;
    case Layout::Width:
        return Layout::Right;
    case Layout::Height:
        return Layout::Bottom;
    default:
        return -1;
    }
}

// Start edge, end edge and size of one axis, as chosen by a centring action.
struct Axis {
    int start;
    int end;
    int size;
};

// Every action other than CenterVertical gets the horizontal axis.
Axis axisOf(int centringAction)
{
    if (centringAction == Layout::CenterVertical)
        return { Layout::Top, Layout::Bottom, Layout::Height };
    return { Layout::Left, Layout::Right, Layout::Width };
}

// std::array::at throws for an index outside the six.
QString metricName(int metric)
{
    static const std::array<const char*, metricCount> names = { "left", "top", "right", "bottom", "width", "height" };
    return QString::fromLatin1(names.at(metric));
}

// One child, or the parent at index 0, with a value per metric and whether that value can be used
// yet. release clears known for what rules will set, and complete() refills what follows from the
// rest.
struct ChildRecord {
    int id = 0;
    int windowIndex = -1; // -1 for the parent
    // Stays true until a rule targets the child; apply moves only children that were touched.
    bool untouched = true;
    std::array<int, metricCount> value {};
    std::array<bool, metricCount> known {};

    // A rect at (10, 20) sized 30 by 40 gives left 10, top 20, right 40 and bottom 60; complete()
    // then derives width 30 and height 40.
    ChildRecord(int childId, int index, const QRect& rect)
        : id(childId)
        , windowIndex(index)
    {
        value = { rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height(), 0, 0 };
        known = { true, true, true, true, false, false };
        complete();
    }

    // One pass in metric order; a metric derived early in the pass may feed a later one.
    void complete()
    {
        // Fills a metric only when it is unknown and both sources are known, and never overwrites
        // a value. For example, Left 10 and Width 30 with Right cleared give Right 40.
        const auto derive = [this](int metric, int a, int b, int sign) {
            if (!known[metric] && known[a] && known[b]) {
                value[metric] = value[a] + sign * value[b];
                known[metric] = true;
            }
        };
        derive(Layout::Left, Layout::Right, Layout::Width, -1);
        derive(Layout::Top, Layout::Bottom, Layout::Height, -1);
        derive(Layout::Right, Layout::Left, Layout::Width, 1);
        derive(Layout::Bottom, Layout::Top, Layout::Height, 1);
        derive(Layout::Width, Layout::Right, Layout::Left, -1);
        derive(Layout::Height, Layout::Bottom, Layout::Top, -1);
    }

    // Zero or negative extent on either axis; such members do not widen a centred group's span.
    bool isEmpty() const
    {
        return value[Layout::Right] <= value[Layout::Left] || value[Layout::Bottom] <= value[Layout::Top];
    }
};

using ChildList = std::vector<ChildRecord>;

// Rules before the first End action; End and everything after it are ignored, and a table without
// End is used whole.
std::span<LayoutRule> activeRules(std::span<LayoutRule> rules)
{
    std::size_t count = 0;
    while (count < rules.size() && rules[count].action != Layout::End)
        ++count;
    return rules.first(count);
}

// NotReady: a rule waits for a metric not known yet and may succeed later. Broken: a diagnostic
// was shown and the layout is abandoned.
enum class Outcome { Done, NotReady, Broken };

// Resolves a rule table on a child list; centring resolves its group on a scratch copy recursively.
class RuleResolver {
public:
    RuleResolver(LayoutWindow& window, const DialogUnits& units)
        : m_window(window)
        , m_units(units)
    {
    }

    // Writes applied and pixelOffset back into the caller's rules. A pass that applies nothing
    // ends the loop, so n rules take at most n + 1 passes. Whatever is still unapplied after that,
    // such as a circular dependency, makes the result NotReady. An empty table is Done at once.
    Outcome resolve(ChildList& list, std::span<LayoutRule> rules)
    {
        // Runs before the passes: clearing every metric some rule will set keeps a rule from
        // reading a reference's old value before the rule that moves it has run.
        if (!release(list, rules))
            return Outcome::Broken;
        convertOffsets(rules);
        for (LayoutRule& rule : rules)
            rule.applied = 0;
        bool progress = !rules.empty();
        while (progress) {
            progress = false;
            for (LayoutRule& rule : rules) {
                if (rule.applied)
                    continue;
                const Outcome outcome = tryRule(list, rules, rule);
                if (outcome == Outcome::Broken)
                    return Outcome::Broken;
                if (outcome == Outcome::Done) {
                    rule.applied = 1;
                    progress = true;
                }
            }
        }
        for (const LayoutRule& rule : rules) {
            if (!rule.applied)
                return Outcome::NotReady;
        }
        return Outcome::Done;
    }

    void diagnose(const char* text)
    {
        m_window.showMessage(
            QStringLiteral("Assertion Failed"), QString::fromLatin1(text), LayoutWindow::MessageIcon::Error);
    }

private:
    // Returns the first record with the id, completed first so derived metrics are current; later
    // records with the same id are never found.
    ChildRecord* find(ChildList& list, int id)
    {
        for (ChildRecord& record : list) {
            if (record.id == id) {
                record.complete();
                return &record;
            }
        }
        diagnose("Child not found in child list");
        return nullptr;
    }

    // Records of the children in [first, last], each identifier once (its first child in z-order).
    static std::vector<std::size_t> group(ChildList& list, int first, int last)
    {
        std::vector<std::size_t> members;
        // Starts at 1 to skip the parent record, which apply puts first.
        for (std::size_t i = 1; i < list.size(); ++i) {
            const int id = list[i].id;
            if (id < first || id > last)
                continue;
            bool seen = false;
            for (std::size_t member : members)
                seen = seen || list[member].id == id;
            if (!seen) {
                list[i].complete();
                members.push_back(i);
            }
        }
        return members;
    }

    // Checks each rule and clears what it will set. For centring, that is both edges of every
    // group member on the axis, with the size kept. For Stretch or Move, it is the target metric
    // and its follower. Any other action, an unknown child, a metric outside the six or a Move of
    // a size stops with a diagnostic.
    bool release(ChildList& list, std::span<LayoutRule> rules)
    {
        for (const LayoutRule& rule : rules) {
            if (isCentring(rule.action)) {
                const Axis axis = axisOf(rule.action);
                for (std::size_t i : group(list, rule.childId, rule.lastChildId)) {
                    list[i].known[axis.start] = false;
                    list[i].known[axis.end] = false;
                    list[i].untouched = false;
                }
                continue;
            }
            if (rule.action != Layout::Stretch && rule.action != Layout::Move) {
                diagnose("Invalid action");
                return false;
            }
            ChildRecord* child = find(list, rule.childId);
            if (!child)
                return false;
            if (!isSizeOrSide(rule.metric)) {
                diagnose("Invalid metric");
                return false;
            }
            const int follower = rule.action == Layout::Move ? oppositeSide(rule.metric) : yieldingMetric(rule.metric);
            if (follower < 0) {
                diagnose("Invalid side");
                return false;
            }
            // From here on apply places this child.
            child->untouched = false;
            child->known[rule.metric] = false;
            child->known[follower] = false;
        }
        return true;
    }

    // Offsets are in dialog units and vertical ones use the vertical scale; for a centring rule
    // the axis decides and its metric field is ignored.
    void convertOffsets(std::span<LayoutRule> rules) const
    {
        for (LayoutRule& rule : rules) {
            const bool vertical
                = rule.action == Layout::CenterVertical || (!isCentring(rule.action) && isVertical(rule.metric));
            rule.pixelOffset
                = vertical ? m_units.verticalToPixels(rule.offset) : m_units.horizontalToPixels(rule.offset);
        }
    }

    // The reference must already know the metric being read; BothEdges needs both edges of the
    // centring axis. The copy lets a percentage scale a size without touching the reference: width
    // 200 at 50 percent gives 100, with the product computed in 64 bits.
    Outcome tryRule(ChildList& list, std::span<LayoutRule> rules, const LayoutRule& rule)
    {
        const ChildRecord* reference = find(list, rule.referenceId);
        if (!reference)
            return Outcome::Broken;
        const int metric = rule.referenceMetric;
        if (isSizeOrSide(metric)) {
            if (!reference->known[metric])
                return Outcome::NotReady;
        } else if (metric == Layout::BothEdges && isCentring(rule.action)) {
            const Axis axis = axisOf(rule.action);
            if (!reference->known[axis.start] || !reference->known[axis.end])
                return Outcome::NotReady;
        } else {
            diagnose("Invalid metric");
            return Outcome::Broken;
        }
        ChildRecord copy = *reference;
        if (metric == Layout::Width || metric == Layout::Height)
            copy.value[metric] = static_cast<int>(qint64(rule.percentage) * copy.value[metric] / 100);
        if (isCentring(rule.action))
            return center(list, rules, rule, copy);
        // Reference Right 300 with an offset of -8 pixels puts the child's metric at 292.
        return place(list, rule, copy.value[metric] + rule.pixelOffset);
    }

    Outcome place(ChildList& list, const LayoutRule& rule, int value)
    {
        ChildRecord* child = find(list, rule.childId);
        if (!child)
            return Outcome::Broken;
        // A second rule on the same metric must not leave the first one's consequence behind.
        if (child->known[rule.metric]) {
            // For example, Move Left to 10 with width 50 gives Right 60. A second Move Left to 20
            // clears Right, so complete() makes it 70 instead of keeping 60.
            const int follower = rule.action == Layout::Move ? oppositeSide(rule.metric) : yieldingMetric(rule.metric);
            child->known[follower] = false;
        }
        child->value[rule.metric] = value;
        child->known[rule.metric] = true;
        child->complete();
        return Outcome::Done;
    }

    // Needs every member's size on the axis. Relative positions come from the members' own start
    // or end rules, resolved on a copy in which every metric starts known.
    Outcome center(ChildList& list, std::span<LayoutRule> rules, const LayoutRule& rule, const ChildRecord& reference)
    {
        const Axis axis = axisOf(rule.action);
        const std::vector<std::size_t> members = group(list, rule.childId, rule.lastChildId);
        for (std::size_t i : members) {
            if (!list[i].known[axis.size])
                return Outcome::NotReady;
        }
        ChildList scratch = list;
        for (ChildRecord& record : scratch)
            record.known.fill(true);
        std::vector<LayoutRule> inner;
        for (const LayoutRule& candidate : rules) {
            const bool inRange = candidate.childId >= rule.childId && candidate.childId <= rule.lastChildId;
            if (inRange && (candidate.metric == axis.start || candidate.metric == axis.end))
                inner.push_back(candidate);
        }
        // Recursive: the inner table gets its own release and passes. Any failure becomes Broken
        // here, with a diagnostic shown only for NotReady.
        const Outcome outcome = resolve(scratch, inner);
        if (outcome == Outcome::NotReady)
            diagnose("Unable to apply rules to centered children");
        if (outcome != Outcome::Done)
            return Outcome::Broken;

        bool any = false;
        int unionStart = 0;
        int unionEnd = 0;
        // If every member is empty, the span stays 0..0.
        for (std::size_t i : members) {
            const ChildRecord& record = scratch[i];
            if (record.isEmpty())
                continue;
            unionStart = any ? std::min(unionStart, record.value[axis.start]) : record.value[axis.start];
            unionEnd = any ? std::max(unionEnd, record.value[axis.end]) : record.value[axis.end];
            any = true;
        }
        // Centres the span in the reference's (possibly scaled) size, then adds the offset.
        // Reference start 0 and size 300 with members spanning 40..140 give shift 0 + (300 - 100)
        // / 2 + 0 - 40 = 60, so the members end at 100..200.
        const int shift = reference.value[axis.start] + (reference.value[axis.size] - (unionEnd - unionStart)) / 2
            + rule.pixelOffset - unionStart;
        // Every member, empty ones too, moves by the same shift, keeping the positions found on
        // the scratch copy; sizes stay as they were.
        for (std::size_t i : members) {
            for (int edge : { axis.start, axis.end }) {
                list[i].value[edge] = scratch[i].value[edge] + shift;
                list[i].known[edge] = true;
            }
        }
        return Outcome::Done;
    }

    LayoutWindow& m_window;
    const DialogUnits& m_units;
};

// Caption for missing-metric messages: the program's file path, cut to 128 characters.
QString programCaption() { return QCoreApplication::applicationFilePath().left(128); }

}

LayoutEngine::LayoutEngine(LayoutWindow& window)
    : m_window(window)
{
}

// A minimised window is left alone and counts as success; a window without children fails before
// any rule is read.
bool LayoutEngine::apply(std::span<LayoutRule> rules)
{
    if (m_window.isMinimised())
        return true;
    const QList<LayoutWindow::Child> children = m_window.children();
    if (children.isEmpty())
        return false;

    ChildList list;
    list.reserve(children.size() + 1);
    // The parent is record 0, holding the client area, so group() can skip it and rules can refer
    // to it by ParentId.
    list.emplace_back(Layout::ParentId, -1, m_window.clientRect());
    for (int i = 0; i < children.size(); ++i)
        list.emplace_back(children[i].id, i, children[i].rect);

    const DialogUnits units(m_window);
    RuleResolver resolver(m_window, units);
    const Outcome outcome = resolver.resolve(list, activeRules(rules));
    if (outcome == Outcome::NotReady)
        resolver.diagnose("Unable to apply rules");
    // On any failure nothing is moved.
    if (outcome != Outcome::Done)
        return false;

    bool complete = true;
    QList<LayoutWindow::Placement> placements;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const ChildRecord& record = list[i];
        bool placed = true;
        // One message per metric that neither a rule nor a derivation produced; untouched children
        // have all six from their rect.
        for (int metric = 0; metric < metricCount; ++metric) {
            if (record.known[metric])
                continue;
            m_window.showMessage(programCaption(),
                QStringLiteral("Layout couldn't find %1 of id=%2").arg(metricName(metric)).arg(record.id),
                LayoutWindow::MessageIcon::None);
            placed = false;
        }
        complete = complete && placed;
        // A child with a metric nobody could work out stays where it is rather than jump to a stale value.
        if (!record.untouched && placed) {
            placements.append({ record.windowIndex,
                QRect(record.value[Layout::Left], record.value[Layout::Top], record.value[Layout::Width],
                    record.value[Layout::Height]) });
        }
    }
    // All placements go in one call, then each moved child is invalidated.
    m_window.placeChildren(placements);
    for (const LayoutWindow::Placement& placement : placements)
        m_window.invalidateChild(placement.index);
    // False when any child lacked a metric, even though the others were placed.
    return complete;
}
