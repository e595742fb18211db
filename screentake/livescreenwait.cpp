#include "livescreenwait.h"

#include "capturewindow.h"
#include "snapshot/x11screensnapshot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {

// A hold that the X server refused is tried again after this many milliseconds.
constexpr int holdRetryMs = 50;

} // namespace

LiveScreenWait::LiveScreenWait(CaptureWindow& window, X11ScreenSnapshot& source)
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint)
    , m_window(window)
    , m_source(source)
{
    setText(CaptureWindow::hintText());
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setFocusPolicy(Qt::StrongFocus);
}

void LiveScreenWait::start()
{
    QString reason;
    m_before = m_source.grab(m_desktop, reason);
    if (m_before.isNull()) {
        Q_EMIT failed(reason);
        return;
    }
    setGeometry(CaptureWindow::hintRect(m_desktop.size(), fontMetrics()).translated(m_desktop.topLeft()));
    show();
    raise();
}

void LiveScreenWait::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    // Drawn means shown on the screen: only now may the window hold the pointer and keyboard.
    if (!m_holding && !m_frozen)
        hold();
}

void LiveScreenWait::hold()
{
    setCursor(Qt::CrossCursor);
    QWindow* window = windowHandle();
    m_holding = window && window->setMouseGrabEnabled(true) && window->setKeyboardGrabEnabled(true);
    // Another window (a closing menu) may hold them a moment longer: try again shortly.
    if (!m_holding && !m_frozen && isVisible())
        QTimer::singleShot(holdRetryMs, this, &LiveScreenWait::hold);
}

void LiveScreenWait::letGo()
{
    if (QWindow* window = windowHandle()) {
        window->setMouseGrabEnabled(false);
        window->setKeyboardGrabEnabled(false);
    }
    m_holding = false;
}

bool LiveScreenWait::freeze()
{
    QString reason;
    QRect desktop;
    QImage picture = m_source.grab(desktop, reason);
    if (picture.isNull()) {
        letGo();
        Q_EMIT failed(reason);
        return false;
    }
    // Under the hint lies what was there before it was shown.
    if (desktop == m_desktop && m_before.size() == picture.size()) {
        const qreal scale = picture.devicePixelRatio();
        const QRectF under(geometry().topLeft() - desktop.topLeft(), QSizeF(size()));
        QPainter painter(&picture);
        painter.drawImage(under, m_before, QRectF(under.topLeft() * scale, under.size() * scale));
    }
    m_frozen = true;
    m_desktop = desktop;
    m_window.showFrozen(picture, desktop);
    return true;
}

void LiveScreenWait::mousePressEvent(QMouseEvent* event)
{
    const QPointF global = event->globalPosition();
    if (event->button() == Qt::RightButton && !m_dragging) {
        letGo();
        m_window.chooseShape(global.toPoint());
        // Once the menu has let go of the pointer and keyboard, they are held here again.
        QTimer::singleShot(0, this, &LiveScreenWait::hold);
        return;
    }
    if (event->button() != Qt::LeftButton || m_dragging || !freeze())
        return;
    m_dragging = true;
    m_window.beginSelection(inWindow(global));
}

void LiveScreenWait::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        m_window.moveSelection(inWindow(event->globalPosition()));
}

void LiveScreenWait::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    // The first drag is done: the capture window takes over the pointer from here.
    m_dragging = false;
    letGo();
    hide();
    m_window.endSelection(inWindow(event->globalPosition()));
}

void LiveScreenWait::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        letGo();
        Q_EMIT cancelled();
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_dragging && freeze()) {
        letGo();
        hide();
        m_window.captureWholeScreen();
    }
}
