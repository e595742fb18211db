/*
 * Checks a 250 x 100 notice toast against a 1280 x 1024 screen: where it appears, how it slides
 * into place beside the work area, how hovering holds it past its stay, how a new notice while it
 * hides puts it straight back, and that only a left click is reported. Each test calls
 * setScreenAreas before showNotice and follows progress through phase(), which the tests watch go
 * from Showing to Waiting and then to Hiding and Hidden.
 */
#include "windows/noticetoast.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// The whole screen; the "no panel" row uses it as the work area too, so the toast then starts at
// the screen's bottom edge.
const QRect screen(0, 0, 1280, 1024);

// Sends the enter or leave event straight to the widget, so no real pointer is needed; the enter
// event carries the widget's centre as local, window and global position.
void hover(QWidget& widget, bool inside)
{
    if (inside) {
        const QPointF centre = QRectF(widget.rect()).center();
        QEnterEvent enter(centre, centre, widget.mapToGlobal(centre));
        QCoreApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &leave);
    }
}

}

class TestNoticeToast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void slidesOutOfThePanel_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<NoticeToast::Side>("side");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("firstStep");
        QTest::addColumn<QPoint>("resting");
        // The toast is 250 x 100.
        QTest::newRow("panel at the bottom") << QRect(0, 0, 1280, 984) << NoticeToast::Side::Bottom << QPoint(1030, 984)
                                             << QPoint(1030, 982) << QPoint(1030, 884);
        // Right panel: the work area ends at x = 1220, so the toast starts at 1220, just past it,
        // and rests at 1220 - 250 = 970; y is 1024 - 100 = 924 in every row with a bottom-right
        // corner.
        QTest::newRow("panel on the right") << QRect(0, 0, 1220, 1024) << NoticeToast::Side::Right << QPoint(1220, 924)
                                            << QPoint(1218, 924) << QPoint(970, 924);
        // Top panel: the work area starts at y = 40, so the toast starts one height above it at 40
        // - 100 = -60 and rests at 40, with x = 1280 - 250 = 1030.
        QTest::newRow("panel at the top") << QRect(0, 40, 1280, 984) << NoticeToast::Side::Top << QPoint(1030, -60)
                                          << QPoint(1030, -58) << QPoint(1030, 40);
        // Left panel: the work area starts at x = 60, so the start is 60 - 250 = -190 and the
        // toast rests at 60.
        QTest::newRow("panel on the left") << QRect(60, 0, 1220, 1024) << NoticeToast::Side::Left << QPoint(-190, 924)
                                           << QPoint(-188, 924) << QPoint(60, 924);
        QTest::newRow("no panel") << screen << NoticeToast::Side::Bottom << QPoint(1030, 1024) << QPoint(1030, 1022)
                                  << QPoint(1030, 924);
    }

    void slidesOutOfThePanel()
    {
        QFETCH(QRect, workArea);
        QFETCH(NoticeToast::Side, side);
        QFETCH(QPoint, start);
        QFETCH(QPoint, firstStep);
        QFETCH(QPoint, resting);
        NoticeToast toast;
        QCOMPARE(toast.size(), QSize(250, 100));
        toast.setScreenAreas(screen, workArea);

        // The numbers after the text are, by the other tests, the slide-in time, the stay and the
        // hide time in ms; the 60000 stay keeps it in Waiting while the resting place is checked.
        toast.showNotice(QStringLiteral("You have a new message"), 500, 60000, 400);
        QCOMPARE(toast.side(), side);
        QCOMPARE(toast.phase(), NoticeToast::Phase::Showing);
        QCOMPARE(toast.pos(), start);
        QVERIFY(toast.isVisible());
        // Only the direction of the first move is checked, not its size, because the timer may
        // have fired more than once before the check; for the right row, step = (-2, 0) and a move
        // of (-6, 0) passes: -6 * 0 == 0 * -2, the dot product is 12 > 0, and the Manhattan length
        // 6 is even.
        QTRY_VERIFY(toast.pos() != start);
        const QPoint moved = toast.pos() - start;
        const QPoint step = firstStep - start;
        QCOMPARE(moved.manhattanLength() % 2, 0);
        QVERIFY2(moved.x() * step.y() == moved.y() * step.x() && QPoint::dotProduct(moved, step) > 0,
            "it moves straight towards its place");
        QTRY_COMPARE(toast.phase(), NoticeToast::Phase::Waiting);
        QCOMPARE(toast.pos(), resting);
        // The resting rectangle must lie wholly inside the work area, never over the panel.
        QVERIFY(workArea.contains(QRect(toast.pos(), toast.size())));
    }

    void hoverKeepsItPastTheStay()
    {
        NoticeToast toast;
        toast.setScreenAreas(screen, QRect(0, 0, 1280, 984));
        const int stayMs = 100;
        toast.showNotice(QStringLiteral("Hello"), 40, stayMs, 40);
        QTRY_COMPARE(toast.phase(), NoticeToast::Phase::Waiting);
        hover(toast, true);
        // Waiting five stays with the pointer inside shows the stay timer does not hide a hovered
        // toast.
        QTest::qWait(stayMs * 5);
        QCOMPARE(toast.phase(), NoticeToast::Phase::Waiting);
        QVERIFY(toast.isVisible());

        hover(toast, false);
        QTRY_COMPARE(toast.phase(), NoticeToast::Phase::Hidden);
        QVERIFY(!toast.isVisible());
    }

    void aNoticeWhileHidingBringsItBack()
    {
        NoticeToast toast;
        toast.setScreenAreas(screen, QRect(0, 0, 1280, 984));
        // A 60000 ms hide time keeps the toast in Hiding long enough for the second notice to
        // arrive mid-hide.
        toast.showNotice(QStringLiteral("First"), 20, 20, 60000);
        QTRY_COMPARE(toast.phase(), NoticeToast::Phase::Hiding);
        toast.showNotice(QStringLiteral("Second"), 20, 60000, 20);
        // Checked at once, without waiting: the new notice skips the slide and puts the toast at
        // its resting place, 1280 - 250 = 1030 by 984 - 100 = 884.
        QCOMPARE(toast.phase(), NoticeToast::Phase::Waiting);
        QCOMPARE(toast.pos(), QPoint(1030, 884));
        QCOMPARE(toast.text(), QStringLiteral("Second"));
    }

    void leftClickIsTold()
    {
        NoticeToast toast;
        QSignalSpy clicked(&toast, &NoticeToast::clicked);
        toast.setScreenAreas(screen, QRect(0, 0, 1280, 984));
        toast.showNotice(QStringLiteral("Hello"), 20, 60000, 20);
        QTRY_COMPARE(toast.phase(), NoticeToast::Phase::Waiting);
        // The right click comes first, so a count of exactly 1 shows it was not reported.
        QTest::mouseClick(&toast, Qt::RightButton);
        QTest::mouseClick(&toast, Qt::LeftButton);
        QTRY_COMPARE(clicked.size(), 1);
    }
};

QTEST_MAIN(TestNoticeToast)
#include "tst_noticetoast.moc"
