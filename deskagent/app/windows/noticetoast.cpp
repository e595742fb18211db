/*
 * Runs a frameless, always-on-top toast through a small state machine: Hidden, then Showing while
 * a step timer slides it from outside the work area to its resting corner, then Waiting on a
 * single-shot stay timer, then Hiding while it slides back. The panel side, and so both end
 * positions, is worked out from the screen and work-area rectangles at each slide-out. A new
 * notice that arrives in any phase replaces the text and times and joins the cycle where it is,
 * without starting over. Painting wraps the text into the lower part of the skin picture and draws
 * it blue and underlined while the pointer is over it.
 */
#include "windows/noticetoast.h"

#include "ui/palette.h"
#include "windows/windowpictures.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

namespace {

// Pixels moved on each axis per tick of the step timer.
constexpr int stepPixels = 2;
constexpr qreal opacity = 229.0 / 255.0;

// One step from `from` towards `to`, never past it.
int approach(int from, int to)
{
    // For example, approach(5, 10) gives 7 and approach(9, 10) gives 10, so a slide lands exactly
    // on its target.
    if (from < to)
        return qMin(from + stepPixels, to);
    return qMax(from - stepPixels, to);
}

// The text broken into lines that fit `width`; when they do not all fit `height`, the last line
// that does ends in an ellipsis.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int height)
{
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (int used = 0;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // A line counts as having room only if one more line would still fit after it. With
        // spacing 15 and height 40, the first line has room (0 + 30 <= 40) and the second does not
        // (15 + 30 > 40), so the second line is the last that fits.
        const bool room = used + 2 * metrics.lineSpacing() <= height;
        // When text remains after the last line that fits, everything from that line's start is
        // flattened into a single line and cut with an ellipsis.
        if (!room && line.textStart() + line.textLength() < text.size()) {
            lines.append(metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        // Trimmed to drop the spaces that a break leaves at either end of a line.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        used += metrics.lineSpacing();
    }
    layout.endLayout();
    return lines;
}

}

NoticeToast::NoticeToast()
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint
            | Qt::WindowDoesNotAcceptFocus)
    , m_skin(WindowPictures::picture(QStringLiteral("toast")))
{
    // Shown without taking activation, so the user's active window keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(opacity);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(m_skin.size());
    // With no primary screen the areas stay empty rectangles until setScreenAreas is called.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setScreenAreas(screen->geometry(), screen->availableGeometry());
    connect(&m_stepTimer, &QTimer::timeout, this, &NoticeToast::step);
    m_stayTimer.setSingleShot(true);
    connect(&m_stayTimer, &QTimer::timeout, this, &NoticeToast::stayEnded);
}

void NoticeToast::showNotice(const QString& text, int showMs, int stayMs, int hideMs)
{
    m_text = text;
    m_showMs = showMs;
    m_stayMs = stayMs;
    m_hideMs = hideMs;
    // While Showing, only the text is repainted and the slide goes on. While Waiting, the stay
    // restarts with the new time. While Hiding, the slide back is cut short: the toast snaps to
    // its resting position and waits there again.
    switch (m_phase) {
    case Phase::Hidden:
        slideOut();
        break;
    case Phase::Showing:
        update();
        break;
    case Phase::Waiting:
        update();
        m_stayTimer.start(m_stayMs);
        break;
    case Phase::Hiding:
        m_stepTimer.stop();
        m_position = restingPosition();
        move(m_position);
        update();
        waitThere();
        break;
    }
}

void NoticeToast::setScreenAreas(const QRect& screen, const QRect& workArea)
{
    m_screen = screen;
    m_workArea = workArea;
}

NoticeToast::Side NoticeToast::panelSide(const QRect& screen, const QRect& workArea)
{
    // A work area narrower than the screen means a side panel; if the free area starts at the
    // screen's left edge, the panel is on the right. For example, screen 0..1920 with work area
    // 0..1860 gives Right. A shorter area that does not start at the top means a top panel;
    // anything else, including no panel at all, counts as Bottom.
    if (workArea.width() < screen.width())
        return workArea.left() == screen.left() ? Side::Right : Side::Left;
    if (workArea.height() < screen.height() && workArea.top() != screen.top())
        return Side::Top;
    return Side::Bottom;
}

QPoint NoticeToast::restingPosition() const
{
    // Right and Bottom both rest in the bottom-right corner of the work area, Top in the top-right
    // corner and Left in the bottom-left corner.
    const int right = m_workArea.x() + m_workArea.width() - width();
    const int bottom = m_workArea.y() + m_workArea.height() - height();
    switch (m_side) {
    case Side::Top:
        return { right, m_workArea.y() };
    case Side::Left:
        return { m_workArea.x(), bottom };
    case Side::Right:
    case Side::Bottom:
        break;
    }
    return { right, bottom };
}

QPoint NoticeToast::outsidePosition() const
{
    // Just past the work area's edge on the panel side, sharing the other coordinate with the
    // resting position, so each slide moves along one axis only.
    const QPoint resting = restingPosition();
    switch (m_side) {
    case Side::Bottom:
        return { resting.x(), m_workArea.y() + m_workArea.height() };
    case Side::Top:
        return { resting.x(), m_workArea.y() - height() };
    case Side::Left:
        return { m_workArea.x() - width(), resting.y() };
    case Side::Right:
        break;
    }
    return { m_workArea.x() + m_workArea.width(), resting.y() };
}

void NoticeToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_skin);
    painter.setFont(textFont());
    painter.setPen(m_hovered ? Palette::noticeHoverBlue() : Palette::black());
    const QRect area = textRect();
    const QStringList lines = wrappedLines(m_text, painter.font(), area.width(), area.height());
    const int lineSpacing = painter.fontMetrics().lineSpacing();
    // The block of lines is centred vertically inside the text area.
    QRect line(area.x(), area.y() + (area.height() - int(lines.size()) * lineSpacing) / 2, area.width(), lineSpacing);
    for (const QString& text : lines) {
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, text);
        line.translate(0, lineSpacing);
    }
}

void NoticeToast::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void NoticeToast::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void NoticeToast::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void NoticeToast::slideOut()
{
    // The side is worked out again at each slide-out, so a panel that has moved since the last
    // notice is followed.
    m_side = panelSide(m_screen, m_workArea);
    m_position = outsidePosition();
    move(m_position);
    show();
    raise();
    m_phase = Phase::Showing;
    m_stepTimer.start(stepInterval(m_showMs));
}

void NoticeToast::step()
{
    // The target depends on the phase; the step timer runs only while Showing or Hiding.
    const QPoint target = m_phase == Phase::Showing ? restingPosition() : outsidePosition();
    m_position = { approach(m_position.x(), target.x()), approach(m_position.y(), target.y()) };
    move(m_position);
    if (m_position != target)
        return;
    m_stepTimer.stop();
    if (m_phase == Phase::Showing) {
        waitThere();
        return;
    }
    m_phase = Phase::Hidden;
    // Cleared so the next slide-out starts in the plain colours.
    m_hovered = false;
    hide();
}

void NoticeToast::waitThere()
{
    m_phase = Phase::Waiting;
    m_stayTimer.start(m_stayMs);
}

void NoticeToast::stayEnded()
{
    // While the pointer is over the toast, the stay starts over for another full stay time instead
    // of hiding.
    if (m_hovered) {
        m_stayTimer.start(m_stayMs);
        return;
    }
    m_phase = Phase::Hiding;
    m_stepTimer.start(stepInterval(m_hideMs));
}

// Each tick moves the toast by one step, so the whole slide takes about `durationMs`.
int NoticeToast::stepInterval(int durationMs) const
{
    // The slide covers the toast's own width or height. For example, a height of 80 at 2 pixels
    // per tick is 40 ticks, so 500 ms gives 12 ms per tick. Both qMax calls keep the division from
    // being by zero and the interval from being zero.
    const int size = m_side == Side::Left || m_side == Side::Right ? width() : height();
    return qMax(1, durationMs / qMax(1, size / stepPixels));
}

QRect NoticeToast::textRect() const
{
    // The text sits from 50 px in to 10 px from the right, and from 10 px above the middle down to
    // the bottom. The second corner of the rectangle is inclusive, hence the minus one.
    const int top = height() / 2 - 10;
    return QRect(QPoint(50, top), QPoint(width() - 10, height()) - QPoint(1, 1));
}

QFont NoticeToast::textFont() const
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(9);
    // The underline follows the hover state, together with the blue pen set in paintEvent.
    font.setUnderline(m_hovered);
    return font;
}
