/*
 * Exercises applyLayout over a WidgetLayoutWindow that wraps a real QWidget dialog. Child widgets
 * tagged with ControlId identifiers are moved and stretched by LayoutRule lists whose offsets are
 * in dialog units. The expected geometries are recomputed through DialogUnits measured from the
 * same window. The tests also check that hidden and untagged children keep their state, that
 * stacking order survives, that units grow with the font, and which of two children sharing an
 * identifier is moved.
 */
#include "core/dialogunits.h"
#include "core/layoutengine.h"
#include "ui/controlid.h"
#include "ui/widgetlayoutwindow.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <vector>

namespace {

// Layout::ParentId names the dialog itself as the anchor of a rule.
constexpr int P = Layout::ParentId;

// Creates a child of the given type, tags it with the identifier the rules refer to, and places
// it. Passing visible as false gives a control that starts hidden.
template <typename Widget> Widget* addControl(QWidget& parent, int id, const QRect& rect, bool visible = true)
{
    auto* widget = new Widget(&parent);
    ControlId::tag(widget, id);
    widget->setGeometry(rect);
    widget->setVisible(visible);
    return widget;
}

std::vector<LayoutRule> bottomBarRules()
{
    using L = LayoutRule;
    using namespace Layout;
    // Each rule reads as control, edge, anchor control, anchor edge and an optional offset in
    // dialog units, and end() closes the list. Control 2 is pinned to the parent's bottom-right
    // and 1 sits left of 2. List 225 fills the top down to 4 units above 1, and 227 starts 2 units
    // below 2's top and stretches to 3 units before 1. Every anchor is placed by an earlier rule
    // before a later rule reads it.
    return {
        L::move(225, Top, P, Top),
        L::move(225, Left, P, Left),
        L::stretch(225, Right, P, Right),
        L::move(2, Bottom, P, Bottom, -4),
        L::move(2, Right, P, Right, -3),
        L::move(1, Bottom, 2, Bottom),
        L::move(1, Right, 2, Left, -5),
        L::stretch(225, Bottom, 1, Top, -4),
        L::move(227, Top, 2, Top, 2),
        L::move(227, Left, 225, Left, 3),
        L::stretch(227, Right, 1, Left, -3),
        L::end(),
    };
}

}

class TestWidgetLayoutWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void laysOutRealChildren()
    {
        QWidget dialog;
        dialog.resize(600, 400);
        auto* list = addControl<QListWidget>(dialog, 225, QRect(10, 10, 300, 200));
        auto* upload = addControl<QPushButton>(dialog, 1, QRect(100, 300, 75, 23));
        auto* cancel = addControl<QPushButton>(dialog, 2, QRect(200, 300, 75, 23));
        auto* progress = addControl<QProgressBar>(dialog, 227, QRect(5, 320, 120, 15), false);
        auto* unnamed = new QLabel(QStringLiteral("no identifier"), &dialog);
        unnamed->setGeometry(20, 20, 50, 10);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The children list is taken before layout, to show that applyLayout moves widgets without
        // reordering them.
        const QList<QObject*> stacking = dialog.children();

        WidgetLayoutWindow window(&dialog);
        std::vector<LayoutRule> rules = bottomBarRules();
        QVERIFY(applyLayout(window, rules));

        // Units come from the same window, so the expected pixels follow whatever font the machine
        // uses. The positive check rules out a zero unit, which would make every offset vanish.
        const DialogUnits units(window);
        QVERIFY(units.averageWidth() > 0 && units.heightUnit() > 0);
        // For example, cancel's bottom sits 4 dialog units above the 400-pixel bottom edge, so its
        // top is 400 plus that negative offset minus its 23-pixel height. Its left follows in the
        // same way from the 600-pixel width and its width of 75.
        const int buttonTop = 400 + units.verticalToPixels(-4) - 23;
        const int cancelLeft = 600 + units.horizontalToPixels(-3) - 75;
        const int uploadLeft = cancelLeft + units.horizontalToPixels(-5) - 75;
        QCOMPARE(cancel->geometry(), QRect(cancelLeft, buttonTop, 75, 23));
        QCOMPARE(upload->geometry(), QRect(uploadLeft, buttonTop, 75, 23));
        // The list's move rules put it at the parent's top-left. Its stretch rules widen it to 600
        // and lower its bottom to 4 units above the buttons, so its height is buttonTop plus that
        // offset.
        QCOMPARE(list->geometry(), QRect(0, 0, 600, buttonTop + units.verticalToPixels(-4)));
        const int progressLeft = units.horizontalToPixels(3);
        // The hidden bar is still laid out. Its left is 3 units in from the list's left of 0, its
        // top is 2 units below the buttons, and its right edge is 3 units before upload's left.
        // Its height stays at 15.
        QCOMPARE(progress->geometry(),
            QRect(progressLeft, buttonTop + units.verticalToPixels(2),
                uploadLeft + units.horizontalToPixels(-3) - progressLeft, 15));
        QVERIFY(progress->isHidden());
        QCOMPARE(unnamed->geometry(), QRect(20, 20, 50, 10));
        QCOMPARE(dialog.children(), stacking);

        // A second pass on a smaller dialog shows the rules are relative: cancel's bottom-right,
        // taken one pixel past its last one, follows the new corner.
        dialog.resize(500, 300);
        QVERIFY(applyLayout(window, rules));
        QCOMPARE(cancel->geometry().bottomRight() + QPoint(1, 1),
            QPoint(500 + units.horizontalToPixels(-3), 300 + units.verticalToPixels(-4)));
    }

    void dialogUnitsFollowTheFont()
    {
        QWidget dialog;
        QFont font = dialog.font();
        font.setPixelSize(12);
        dialog.setFont(font);
        WidgetLayoutWindow window(&dialog);
        const DialogUnits small(window);
        font.setPixelSize(24);
        dialog.setFont(font);
        const DialogUnits large(window);
        QVERIFY(large.averageWidth() > small.averageWidth());
        QVERIFY(large.heightUnit() > small.heightUnit());
    }

    // Both buttons carry identifier 5. After lower->raise() the first-created button is on top,
    // and only it is moved while the other keeps its place.
    void topmostOfASharedIdentifierMoves()
    {
        QWidget dialog;
        dialog.resize(300, 200);
        auto* lower = addControl<QPushButton>(dialog, 5, QRect(50, 50, 40, 20));
        auto* upper = addControl<QPushButton>(dialog, 5, QRect(100, 50, 40, 20));
        lower->raise();
        WidgetLayoutWindow window(&dialog);
        std::vector<LayoutRule> rules { LayoutRule::move(5, Layout::Left, P, Layout::Left), LayoutRule::end() };
        QVERIFY(applyLayout(window, rules));
        QCOMPARE(lower->geometry(), QRect(0, 50, 40, 20));
        QCOMPARE(upper->geometry(), QRect(100, 50, 40, 20));
    }
};

QTEST_MAIN(TestWidgetLayoutWindow)
#include "tst_widgetlayoutwindow.moc"
