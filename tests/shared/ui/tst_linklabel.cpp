/*
 * Checks LinkLabel through its public API and synthetic events: the colour shown before, during
 * and after hover, the disabled palette, which mouse presses emit clicked, and that bold and
 * underline are added on top of the inherited font. The hover helper sends real enter and leave
 * events, so the label's own event handling switches its state. shownColor reads the colour the
 * label paints its text with.
 */
#include "ui/linklabel.h"
#include "ui/palette.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// Reads through foregroundRole rather than a fixed role, so the check follows whichever role the
// label's palette uses for its text.
QColor shownColor(const LinkLabel& label) { return label.palette().color(label.foregroundRole()); }

void hover(LinkLabel& label, bool inside)
{
    if (inside) {
        const QPointF centre = QRectF(label.rect()).center();
        // QEnterEvent takes local, window and global positions. The label's centre serves for the
        // first two, which agree while the label is its own top-level window, as in these tests.
        QEnterEvent enter(centre, centre, label.mapToGlobal(centre));
        QCoreApplication::sendEvent(&label, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&label, &leave);
    }
}

}

class TestLinkLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hoverSwitchesTheColour()
    {
        LinkLabel link(QStringLiteral("Sign out"));
        link.setColor(Palette::linkBlue());
        // hoverColor already reflects the colour just set, before any hover event has arrived.
        QCOMPARE(link.hoverColor(), QColor(0, 64, 128));
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(shownColor(link), QColor(0, 128, 255));
        hover(link, true);
        QVERIFY(link.isHovered());
        QCOMPARE(shownColor(link), QColor(0, 64, 128));
        hover(link, false);
        QCOMPARE(shownColor(link), QColor(0, 128, 255));
    }

    void disabledIsGrey()
    {
        LinkLabel link(QStringLiteral("Sign out"));
        // A disabled label shows the grey of the Disabled group and, as the next lines check, does
        // not enter the hover state even on an enter event.
        link.setEnabled(false);
        QCOMPARE(link.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(129, 129, 129));
        hover(link, true);
        QVERIFY(!link.isHovered());
    }

    // Each row gives clickable, enabled, button and the expected number of clicked signals. Only a
    // left click on an enabled, clickable label counts, once.
    void clicks_data()
    {
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left click") << true << true << Qt::LeftButton << 1;
        QTest::newRow("right click") << true << true << Qt::RightButton << 0;
        QTest::newRow("disabled") << true << false << Qt::LeftButton << 0;
        QTest::newRow("plain text") << false << true << Qt::LeftButton << 0;
    }

    void clicks()
    {
        QFETCH(bool, clickable);
        QFETCH(bool, enabled);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, clicks);
        LinkLabel link(QStringLiteral("Join"));
        link.setClickable(clickable);
        link.setEnabled(enabled);
        // mouseClick presses at the widget's centre by default, so the label is given a size for
        // that point to lie inside it.
        link.resize(80, 20);
        QSignalSpy spy(&link, &LinkLabel::clicked);
        QTest::mouseClick(&link, button);
        QCOMPARE(spy.size(), clicks);
    }

    void boldAndUnderlineKeepTheParentFont()
    {
        // The parent's font sets the family and the 15-point size. The checks show that setBold
        // and setUnderline change only the label's own font, keeping the inherited size and
        // leaving the parent without underline.
        QWidget parent;
        QFont font(QStringLiteral("Serif"));
        font.setPointSize(15);
        parent.setFont(font);
        auto* link = new LinkLabel(QStringLiteral("Help"), &parent);
        link->setBold(true);
        link->setUnderline(true);
        QCOMPARE(link->font().pointSize(), 15);
        QVERIFY(link->font().bold());
        QVERIFY(link->font().underline());
        QVERIFY(!parent.font().underline());
    }
};

QTEST_MAIN(TestLinkLabel)
#include "tst_linklabel.moc"
