/*
 * Drives applyLayout over an in-memory window and checks every child rectangle, the messages it
 * raises and its counters. A rule names a child, one of its edges or sizes, a reference (a
 * sibling, the parent or the child itself) with its metric, an offset in dialog units and
 * optionally a percentage of that metric; a table ends with an End rule. Offsets are converted to
 * pixels with truncation toward zero, which is where most expected numbers come from. Invalid
 * tables report one assertion message and place no child, while unresolved metrics are reported
 * one by one and the other children still move.
 */
#include "core/dialogunits.h"
#include "core/layoutengine.h"
#include "core/memorylayoutwindow.h"

#include <QTest>

#include <algorithm>
#include <vector>

using Rules = std::vector<LayoutRule>;
using Message = MemoryLayoutWindow::Message;

// Lets rule tables be columns of test data.
Q_DECLARE_METATYPE(Rules)

namespace {

// Reference id for the parent window's client area.
constexpr int P = Layout::ParentId;

// The upload window: list control 225, buttons 1 and 2, separator 231, progress bar 227, status 226,
// "Tag all Files" 233 and "Image Settings" 232.
Rules uploadWindowRules()
{
    using L = LayoutRule;
    using namespace Layout;
    return {
        L::move(225, Top, P, Top),
        L::move(225, Left, P, Left),
        L::stretch(225, Right, P, Right),
        L::move(2, Bottom, P, Bottom, -4),
        L::move(2, Right, P, Right, -3),
        L::move(1, Bottom, 2, Bottom),
        L::move(1, Right, 2, Left, -5),
        L::move(231, Right, 2, Right),
        L::move(231, Bottom, 2, Top, -3),
        L::move(227, Left, 231, Left),
        L::move(233, Left, 231, Left),
        L::move(232, Left, 233, Right, 4),
        L::move(233, Top, 1, Top),
        L::move(232, Top, 1, Top),
        L::stretch(225, Bottom, 1, Top, -4),
        L::move(227, Top, 2, Top, 2),
        L::move(226, Top, 227, Top, 1),
        L::move(226, Left, 227, Right, 3),
        L::stretch(226, Right, 1, Left, -3),
        L::end(),
    };
}

// Dialog units of this window are 1.5 pixels wide and 1.625 pixels high.
void addUploadWindowChildren(MemoryLayoutWindow& window)
{
    // Every position here is overwritten by the rules; widths and heights survive move rules and
    // reappear in the expected rectangles, except for the stretched 225 and 226's width.
    window.addChild(225, QRect(10, 10, 300, 200));
    window.addChild(1, QRect(100, 300, 75, 23));
    window.addChild(2, QRect(200, 300, 75, 23));
    window.addChild(231, QRect(5, 290, 400, 2));
    window.addChild(227, QRect(5, 320, 120, 15));
    window.addChild(226, QRect(150, 320, 100, 13));
    window.addChild(233, QRect(5, 340, 80, 23));
    window.addChild(232, QRect(90, 340, 90, 23));
}

QList<QPair<int, QRect>> uploadWindowAt600x400()
{
    // Child 2 at 600x400: the bottom offset -4 is -6.5 pixels, cut to -6, so its bottom is 394 and
    // its top 371; the right offset -3 is -4.5, cut to -4, so its right edge is 596 and its left
    // 521. Child 1 then ends 7 pixels before that, at 514, and starts at 439.
    return {
        { 225, QRect(0, 0, 600, 365) },
        { 1, QRect(439, 371, 75, 23) },
        { 2, QRect(521, 371, 75, 23) },
        { 231, QRect(196, 365, 400, 2) },
        { 227, QRect(196, 374, 120, 15) },
        { 226, QRect(320, 375, 115, 13) },
        { 233, QRect(196, 371, 80, 23) },
        { 232, QRect(282, 371, 90, 23) },
    };
}

// Three buttons 10, 11 and 12 in a row with 4 dialog units (6 pixels) between them.
MemoryLayoutWindow threeButtons()
{
    // Child 13 is not part of the row; it serves as a reference for vertical centring and must
    // stay where it is.
    MemoryLayoutWindow window;
    window.addChild(10, QRect(0, 0, 60, 20));
    window.addChild(11, QRect(0, 30, 80, 24));
    window.addChild(12, QRect(0, 60, 70, 22));
    window.addChild(13, QRect(5, 5, 10, 10));
    return window;
}

// Only the texts, so a whole message list can be compared at once.
QStringList texts(const QList<Message>& messages)
{
    QStringList result;
    for (const Message& message : messages)
        result.append(message.text);
    return result;
}

}

class TestLayoutEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uploadWindowTable_data()
    {
        QTest::addColumn<Rules>("rules");
        Rules rules = uploadWindowRules();
        QTest::newRow("table order") << rules;
        // Every rule except the last now waits for a later one: resolved over many passes.
        std::reverse(rules.begin(), rules.end() - 1);
        QTest::newRow("reversed") << rules;
        // Moves the first seven rules behind the rest while End stays last, since the table stops
        // at End.
        std::rotate(rules.begin(), rules.begin() + 7, rules.end() - 1);
        QTest::newRow("rotated") << rules;
    }

    void uploadWindowTable()
    {
        QFETCH(Rules, rules);
        MemoryLayoutWindow window;
        addUploadWindowChildren(window);
        QVERIFY(applyLayout(window, rules));
        for (const auto& [id, rect] : uploadWindowAt600x400())
            QCOMPARE(window.childRect(id), rect);
        QVERIFY(window.messages().isEmpty());
        // All eight children move in one batch and each is placed and invalidated once, whatever
        // the rule order.
        QCOMPARE(window.batchCount(), 1);
        QCOMPARE(window.placedCount(), 8);
        QCOMPARE(window.invalidated().size(), 8);
        // Each rule counts exactly one application even when it was resolved in a later pass; End
        // is never counted.
        for (const LayoutRule& rule : rules)
            QCOMPARE(rule.applied, rule.action == Layout::End ? 0 : 1);
    }

    void relayoutAfterResize()
    {
        MemoryLayoutWindow window;
        addUploadWindowChildren(window);
        Rules rules = uploadWindowRules();
        QVERIFY(applyLayout(window, rules));
        // At 500x300 child 2's bottom is 294 and its top 271, and 225 stretches down to 271 - 6 =
        // 265; 226 runs from 227's right edge 216 + 4 = 220 to 1's left edge 339 - 4 = 335, still
        // 115 wide.
        window.setClientRect(QRect(0, 0, 500, 300));
        QVERIFY(applyLayout(window, rules));
        QCOMPARE(window.childRect(225), QRect(0, 0, 500, 265));
        QCOMPARE(window.childRect(2), QRect(421, 271, 75, 23));
        QCOMPARE(window.childRect(226), QRect(220, 275, 115, 13));
        // Restoring the size must give back every rectangle of the first layout.
        window.setClientRect(QRect(0, 0, 600, 400));
        QVERIFY(applyLayout(window, rules));
        for (const auto& [id, rect] : uploadWindowAt600x400())
            QCOMPARE(window.childRect(id), rect);
    }

    void singleRules_data()
    {
        using L = LayoutRule;
        using namespace Layout;
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QRect>("expected");
        // Child 10 starts at (100, 50) sized 80 x 40, its sibling 11 at (300, 200) sized 50 x 30.
        QTest::newRow("move left keeps the width") << Rules { L::move(10, Left, P, Left, 8) } << QRect(12, 50, 80, 40);
        QTest::newRow("stretch left keeps the right edge")
            << Rules { L::stretch(10, Left, P, Left, 8) } << QRect(12, 50, 168, 40);
        QTest::newRow("move bottom keeps the height")
            << Rules { L::move(10, Bottom, 11, Top) } << QRect(100, 160, 80, 40);
        QTest::newRow("stretch bottom keeps the top")
            << Rules { L::stretch(10, Bottom, 11, Top) } << QRect(100, 50, 80, 150);
        QTest::newRow("stretch width moves the right edge")
            << Rules { L::stretch(10, Width, 11, Width, 0, 100) } << QRect(100, 50, 50, 40);
        // Twenty units below its own top is 32.5 pixels, cut to 32.
        QTest::newRow("fixed height from the own top")
            << Rules { L::stretch(10, Bottom, 10, Top, 20) } << QRect(100, 50, 80, 32);
        // 50 percent of the parent's 600-pixel width is 300, with no offset.
        QTest::newRow("half the parent's width")
            << Rules { L::move(10, Left, P, Width, 0, 50) } << QRect(300, 50, 80, 40);
        // 33 percent of 30 is 9.9, cut to 9.
        QTest::newRow("a third of a sibling's height, truncated")
            << Rules { L::stretch(10, Height, 11, Height, 0, 33) } << QRect(100, 50, 80, 9);
        // A percentage of 0 scales the reference to 0 rather than leaving it whole, so only the
        // offset counts: 3 units is 4.875, cut to 4.
        QTest::newRow("percentage 0 gives 0") << Rules { L::move(10, Top, P, Height, 3, 0) } << QRect(100, 4, 80, 40);
        // -3 units is -4.5 pixels, cut to -4: the right edge lands at 296 and the left at 216.
        QTest::newRow("negative horizontal offset truncates toward zero")
            << Rules { L::move(10, Right, 11, Left, -3) } << QRect(216, 50, 80, 40);
        // -1 unit is -1.625 pixels, cut to -1, not -2.
        QTest::newRow("negative vertical offset truncates toward zero")
            << Rules { L::move(10, Top, 11, Top, -1) } << QRect(100, 199, 80, 40);
        // The second rule replaces the first: 11's right edge is 300 + 50 = 350.
        QTest::newRow("later rule on the same side wins")
            << Rules { L::move(10, Left, P, Left, 8), L::move(10, Left, 11, Right) } << QRect(350, 50, 80, 40);
        QTest::newRow("later stretch of the same side wins")
            << Rules { L::stretch(10, Right, 11, Left), L::stretch(10, Right, 11, Right) } << QRect(100, 50, 250, 40);
        // The first rule waits for 11, which the third rule moves: it is applied last, in pass two.
        QTest::newRow("rule of a later pass wins over a later table row") << Rules { L::move(10, Left, 11, Right),
            L::move(10, Left, P, Left, 8), L::move(11, Left, P, Left) } << QRect(50, 50, 80, 40);
        // A table holding only End leaves the child alone and still succeeds.
        QTest::newRow("only the end rule") << Rules {} << QRect(100, 50, 80, 40);
    }

    void singleRules()
    {
        QFETCH(Rules, rules);
        QFETCH(QRect, expected);
        rules.push_back(LayoutRule::end());
        MemoryLayoutWindow window;
        window.addChild(10, QRect(100, 50, 80, 40));
        window.addChild(11, QRect(300, 200, 50, 30));
        QVERIFY(applyLayout(window, rules));
        QCOMPARE(window.childRect(10), expected);
        QVERIFY(window.messages().isEmpty());
    }

    void dialogUnits_data()
    {
        QTest::addColumn<QSize>("extent");
        QTest::addColumn<QRect>("units");
        QTest::addColumn<QRect>("pixels");
        // 312 / 26 = 12, (12 + 1) / 2 = 6 pixels per 4 units; 13 pixels per 8 units.
        QTest::newRow("6 x 13") << QSize(312, 13) << QRect(QPoint(-3, -1), QPoint(5, 20))
                                << QRect(QPoint(-4, -1), QPoint(7, 32));
        // 181 / 26 = 6, (6 + 1) / 2 = 3.
        QTest::newRow("3 x 16") << QSize(181, 16) << QRect(QPoint(-5, -3), QPoint(4, 3))
                                << QRect(QPoint(-3, -6), QPoint(3, 6));
    }

    void dialogUnits()
    {
        QFETCH(QSize, extent);
        QFETCH(QRect, units);
        QFETCH(QRect, pixels);
        const MemoryLayoutWindow window(QRect(0, 0, 100, 100), extent);
        // Each edge is scaled on its own and truncated toward zero, so -3 units gives -4.5 and
        // then -4, not -5.
        const QRect converted = DialogUnits::toPixels(window, units);
        QCOMPARE(converted.left(), pixels.left());
        QCOMPARE(converted.top(), pixels.top());
        QCOMPARE(converted.right(), pixels.right());
        QCOMPARE(converted.bottom(), pixels.bottom());
    }

    void centring_data()
    {
        using L = LayoutRule;
        using namespace Layout;
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QList<QRect>>("expected");
        const Rules row { L::move(11, Left, 10, Right, 4), L::move(12, Left, 11, Right, 4) };
        // The row is 60 + 6 + 80 + 6 + 70 = 222 pixels wide; (600 - 222) / 2 = 189.
        Rules rules = row;
        // Centring moves the whole row as one block between children 10 and 12.
        rules.push_back(L::center(CenterHorizontal, 10, 12, P));
        QTest::newRow("row in the parent")
            << rules << QList<QRect> { { 189, 0, 60, 20 }, { 255, 30, 80, 24 }, { 341, 60, 70, 22 } };
        // The centring rule moves to the front with an offset of 4 units (6 pixels), and pop_back
        // drops the old one; it waits for the row, so every child lands 6 pixels right of the
        // first case.
        rules.insert(rules.begin(), L::center(CenterHorizontal, 10, 12, P, BothEdges, 4));
        rules.pop_back();
        QTest::newRow("centring first, with an offset")
            << rules << QList<QRect> { { 195, 0, 60, 20 }, { 261, 30, 80, 24 }, { 347, 60, 70, 22 } };
        // Without rules of their own the children keep their places relative to each other.
        QTest::newRow("column within child 13, vertically")
            << Rules { L::center(CenterVertical, 10, 11, 13) }
            << QList<QRect> { { 0, -17, 60, 20 }, { 0, 13, 80, 24 }, { 0, 60, 70, 22 } };
        // The area is 50 percent of the parent's width, 300 pixels, so the 146-pixel row (60 + 6 +
        // 80) starts at (300 - 146) / 2 = 77; child 12 has no rule and stays.
        QTest::newRow("row within half the parent's width")
            << Rules { L::move(11, Left, 10, Right, 4), L::center(CenterHorizontal, 10, 11, P, Width, 0, 50) }
            << QList<QRect> { { 77, 0, 60, 20 }, { 143, 30, 80, 24 }, { 0, 60, 70, 22 } };
    }

    void centring()
    {
        QFETCH(Rules, rules);
        QFETCH(QList<QRect>, expected);
        rules.push_back(LayoutRule::end());
        MemoryLayoutWindow window = threeButtons();
        QVERIFY(applyLayout(window, rules));
        QVERIFY(window.messages().isEmpty());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(window.childRect(10 + i), expected[i]);
        // Child 13 is only a reference and never moves.
        QCOMPARE(window.childRect(13), QRect(5, 5, 10, 10));
    }

    void diagnostics_data()
    {
        using L = LayoutRule;
        using namespace Layout;
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QString>("text");
        // A raw rule whose action value the engine rejects.
        QTest::newRow("invalid action") << Rules { L::move(10, Left, P, Left), { 7, Left, 10, 0, Left, P } }
                                        << QStringLiteral("Invalid action");
        // A size can be stretched, as singleRules shows, but not moved.
        QTest::newRow("move of a size") << Rules { L::move(10, Width, P, Width) } << QStringLiteral("Invalid side");
        QTest::newRow("metric out of range")
            << Rules { L::stretch(10, 6, P, Left) } << QStringLiteral("Invalid metric");
        QTest::newRow("reference metric out of range")
            << Rules { L::move(10, Left, P, 9) } << QStringLiteral("Invalid metric");
        // BothEdges is accepted only as the metric of a centring rule.
        QTest::newRow("both edges outside centring")
            << Rules { L::move(10, Left, P, BothEdges) } << QStringLiteral("Invalid metric");
        QTest::newRow("missing child") << Rules { L::move(99, Left, P, Left) }
                                       << QStringLiteral("Child not found in child list");
        QTest::newRow("missing reference")
            << Rules { L::move(10, Left, 99, Left) } << QStringLiteral("Child not found in child list");
        // Each rule waits for the other, so no pass makes progress.
        QTest::newRow("rules waiting for each other") << Rules { L::move(10, Left, 11, Right),
            L::move(11, Left, 10, Right) } << QStringLiteral("Unable to apply rules");
        QTest::newRow("centred children waiting for each other") << Rules {
            L::move(10, Left, 11, Right), L::move(11, Left, 10, Right), L::center(CenterHorizontal, 10, 11, P)
        } << QStringLiteral("Unable to apply rules to centered children");
    }

    void diagnostics()
    {
        QFETCH(Rules, rules);
        QFETCH(QString, text);
        // A valid rule for 12 comes first; that 12 stays put and nothing is placed shows an
        // invalid table moves no child, not even those whose rules came earlier.
        rules.insert(rules.begin(), LayoutRule::move(12, Layout::Top, P, Layout::Top));
        rules.push_back(LayoutRule::end());
        MemoryLayoutWindow window = threeButtons();
        QVERIFY(!applyLayout(window, rules));
        QCOMPARE(texts(window.messages()), QStringList { text });
        // These reports carry a fixed caption and an Error icon.
        QCOMPARE(window.messages().first().caption, QStringLiteral("Assertion Failed"));
        QCOMPARE(window.messages().first().icon, LayoutWindow::MessageIcon::Error);
        QCOMPARE(window.placedCount(), 0);
        QCOMPARE(window.childRect(12), QRect(0, 60, 70, 22));
    }

    void unfoundMetricsAreReportedAndTheRestStillMoves()
    {
        using namespace Layout;
        // Both rules set the left side; nothing says where the right edge or the width go.
        Rules rules { LayoutRule::move(10, Left, P, Left, 8), LayoutRule::stretch(10, Left, P, Left, 4),
            LayoutRule::move(11, Top, P, Top, 8), LayoutRule::end() };
        MemoryLayoutWindow window = threeButtons();
        QVERIFY(!applyLayout(window, rules));
        QCOMPARE(texts(window.messages()),
            (QStringList { QStringLiteral("Layout couldn't find right of id=10"),
                QStringLiteral("Layout couldn't find width of id=10") }));
        const Message& first = window.messages().first();
        // This report's caption is the application path cut to 128 characters, and it has no icon,
        // unlike the assertion messages.
        QCOMPARE(first.caption, QCoreApplication::applicationFilePath().left(128));
        QCOMPARE(first.icon, LayoutWindow::MessageIcon::None);
        // Child 10 is left where it was, yet 11 still moves: 8 units down is exactly 13 pixels.
        QCOMPARE(window.childRect(10), QRect(0, 0, 60, 20));
        QCOMPARE(window.childRect(11), QRect(0, 13, 80, 24));
    }

    void windowsThatAreNotLaidOut_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<bool>("withChildren");
        QTest::addColumn<bool>("result");
        // A minimised window is skipped and counts as success, a window without children is
        // skipped as a failure; neither opens a batch nor raises a message.
        QTest::newRow("minimised") << true << true << true;
        QTest::newRow("no children") << false << false << false;
    }

    void windowsThatAreNotLaidOut()
    {
        QFETCH(bool, minimised);
        QFETCH(bool, withChildren);
        QFETCH(bool, result);
        MemoryLayoutWindow window;
        if (withChildren)
            addUploadWindowChildren(window);
        window.setMinimised(minimised);
        Rules rules = uploadWindowRules();
        QCOMPARE(applyLayout(window, rules), result);
        QCOMPARE(window.batchCount(), 0);
        QVERIFY(window.messages().isEmpty());
        // For a window without children childRect gives an empty rectangle.
        QCOMPARE(window.childRect(225), withChildren ? QRect(10, 10, 300, 200) : QRect());
    }

    void sharedIdentifierReachesOnlyTheTopChild()
    {
        MemoryLayoutWindow window;
        window.addChild(10, QRect(100, 50, 80, 40));
        window.addChild(10, QRect(200, 50, 80, 40));
        Rules rules { LayoutRule::move(10, Layout::Left, P, Layout::Left), LayoutRule::end() };
        QVERIFY(applyLayout(window, rules));
        // Only the first child with the id, at index 0, is found and moved; the second keeps its
        // place.
        QCOMPARE(window.children().at(0).rect, QRect(0, 50, 80, 40));
        QCOMPARE(window.children().at(1).rect, QRect(200, 50, 80, 40));
    }

    void tableStopsAtTheEndRule()
    {
        // The rule after End names a missing child; it is never looked at, so no message appears
        // and its counter stays 0.
        Rules rules { LayoutRule::move(10, Layout::Left, P, Layout::Left), LayoutRule::end(),
            LayoutRule::move(99, Layout::Left, P, Layout::Left) };
        MemoryLayoutWindow window = threeButtons();
        QVERIFY(applyLayout(window, rules));
        QVERIFY(window.messages().isEmpty());
        QCOMPARE(rules.back().applied, 0);
    }
};

QTEST_GUILESS_MAIN(TestLayoutEngine)
#include "tst_layoutengine.moc"
