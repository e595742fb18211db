/*
 * Covers the desktop with a frozen snapshot and lets the user drag out a selection in the current
 * shape, which finishSelection cuts out and saves to a file. Once a file path exists the window is
 * "captured": a left press on the capture starts a timer whose expiry tells a click (hand over)
 * from a held press (drag). A right-click opens the Grab It / Copy / Exit menu. The keyboard is
 * grabbed while the window shows, and every menu or dialog releases it first and takes it back
 * afterwards. The signals tell the owner whether to end the run or keep the process alive to serve
 * the clipboard or a drop.
 */
#include "capturewindow.h"

#include "capturetip.h"
#include "handover/capturefile.h"
#include "handover/capturemimedata.h"
#include "handover/webstriplibrary.h"
#include "screentakeids.h"
#include "screentakestrings.h"
#include "shapes/shapechoice.h"

#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>

#include <QPixmap>
#include <typeinfo>

using namespace ScreentakeIds;

CaptureWindow::CaptureWindow(const QString& shapeName, const QString& captureFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint)
    , m_shapeName(shapeName)
    , m_captureFolder(captureFolder)
    , m_shape(ShapeChoice::fromName(shapeName))
    , m_tip(new CaptureTip(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

CaptureWindow::~CaptureWindow()
{
    // A capture nobody was handed (Escape, a click beside it, Exit, a failed hand-over) is not left
    // behind; one served to the clipboard or a drop lives until this process is done serving it.
    if (isCaptured() && !m_handedOver)
        QFile::remove(m_capturedPath);
}

void CaptureWindow::showFrozen(const QImage& snapshot, const QRect& desktop)
{
    m_snapshot = snapshot;
    // The ratio maps window points to snapshot pixels. For example, a 3840-pixel-wide snapshot on
    // a 1920-point desktop gets ratio 2.
    if (desktop.width() > 0 && snapshot.width() != desktop.width())
        m_snapshot.setDevicePixelRatio(qreal(snapshot.width()) / desktop.width());
    setGeometry(desktop);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        showFullScreen(); // the compositor places windows; only full screen covers it all
    else
        show();
    raise();
    activateWindow();
    // Grabbing the keyboard lets Escape and Enter reach keyPressEvent.
    grabKeyboard();
}

void CaptureWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal scale = m_snapshot.devicePixelRatio();
    const QRect area = event->rect();
    // Only the damaged area is redrawn, taken from the snapshot at scale. For example, area
    // (10,20,100,50) at ratio 2 reads source (20,40,200,100).
    painter.drawImage(
        area, m_snapshot, QRectF(area.x() * scale, area.y() * scale, area.width() * scale, area.height() * scale));
    const bool marked = m_showOutline && (m_selecting || isCaptured());
    if (marked) {
        // What lies outside the selection is dimmed, so the selection stands out.
        QPainterPath outside;
        outside.addRect(rect());
        QPainterPath inside;
        // Growing the rectangle by one point on the right and bottom keeps the selection's last
        // row and column out of the dimming.
        inside.addRect(m_shape->selectionRect().adjusted(0, 0, 1, 1));
        painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, dimmingAlpha));
        m_shape->drawOutline(painter);
    }
    // The hint goes with the outline, so removeOutline clears both before a hand-over or drag.
    if (m_showOutline)
        paintHint(painter);
}

QString CaptureWindow::hintText() { return ScreentakeStrings::hintText(); }

QRect CaptureWindow::hintRect(const QSize& desktop, const QFontMetrics& metrics)
{
    // One line where the screen is wide enough, else as many as the text needs.
    const int widest = qMax(desktop.width() - 2 * (hintMargin + hintPadding), hintMargin);
    const QSize text
        = metrics.boundingRect(QRect(0, 0, widest, 0), Qt::TextWordWrap | Qt::AlignCenter, hintText()).size();
    const QSize size = text + QSize(2 * hintPadding, 2 * hintPadding);
    return QRect(QPoint((desktop.width() - size.width()) / 2, desktop.height() - size.height() - hintMargin), size);
}

void CaptureWindow::paintHint(QPainter& painter) const
{
    const QRect place = hintRect(size(), fontMetrics());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawRoundedRect(place, hintPadding, hintPadding);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(place, Qt::AlignCenter | Qt::TextWordWrap, hintText());
}

bool CaptureWindow::isOverCapture(QPoint point) const
{
    // The shape tests points relative to its own top-left corner.
    return isCaptured() && m_shape->hitTest(point - QPoint(m_shape->left(), m_shape->top()));
}

void CaptureWindow::updateCursor(QPoint point)
{
    // Precedence: hovering the capture wins, then an ongoing drag, then a finished capture, else
    // waiting for a selection.
    if (isOverCapture(point))
        setCursor(Qt::PointingHandCursor); // Cursor::OverCapture
    else if (m_selecting)
        setCursor(Qt::BlankCursor);
    else if (isCaptured())
        setCursor(Qt::ArrowCursor);
    else
        setCursor(Qt::CrossCursor); // Cursor::Waiting
}

void CaptureWindow::mousePressEvent(QMouseEvent* event)
{
    // Right-clicking picks a shape only before any selection; after capture the right button acts
    // on release (showMenu).
    if (event->button() == Qt::RightButton && !isCaptured() && !m_selecting) {
        chooseShape(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // A left press on the capture only starts the timer, and onClickTimer decides between click
    // and drag. A press beside a finished capture ends the run.
    if (isOverCapture(point))
        m_clickTimer.start(clickTimerMs, this);
    else if (!isCaptured())
        startSelection(point);
    else
        Q_EMIT done();
}

void CaptureWindow::beginSelection(QPoint point)
{
    // Ignored once a capture exists, as a mouse press would be.
    if (!isCaptured())
        startSelection(point);
}

void CaptureWindow::moveSelection(QPoint point)
{
    // Skips repainting when the end point has not changed.
    if (!m_selecting || point == m_shape->end())
        return;
    const QRect before = m_shape->selectionRect();
    m_shape->setEnd(point);
    // The old and new rectangles are both repainted, grown by the outline margin, so the outline
    // drawn around the selection is erased where it was and drawn where it is.
    update(before.adjusted(-outlineMargin, -outlineMargin, outlineMargin, outlineMargin));
    update(m_shape->selectionRect().adjusted(-outlineMargin, -outlineMargin, outlineMargin, outlineMargin));
}

void CaptureWindow::endSelection(QPoint point)
{
    const bool wasSelecting = m_selecting;
    // Clearing the flag first makes updateCursor pick the post-selection cursor, and a second
    // release finishes nothing.
    m_selecting = false;
    if (wasSelecting && !isCaptured())
        finishSelection(point);
    updateCursor(point);
}

void CaptureWindow::captureWholeScreen()
{
    if (isCaptured())
        return;
    // The whole screen is a plain rectangle whatever the shape: its corners lie one point outside.
    m_shape = ShapeChoice::fromName(QString());
    m_selecting = false;
    m_shape->setStart(QPoint(-1, -1));
    finishSelection(QPoint(width() - 1, height() - 1));
}

void CaptureWindow::chooseShape(QPoint globalPoint)
{
    QMenu menu;
    menu.setObjectName(QStringLiteral("shapeMenu"));
    for (const auto& [name, label] : ScreentakeStrings::shapeCommands()) {
        QAction* action = menu.addAction(label);
        action->setData(name);
        action->setCheckable(true);
        // A shape is built for each entry just to compare its dynamic type with the current one,
        // which decides the check mark.
        const std::unique_ptr<CaptureShape> candidate = ShapeChoice::fromName(name);
        const CaptureShape& offered = *candidate;
        const CaptureShape& current = *m_shape;
        action->setChecked(typeid(offered) == typeid(current));
    }
    const bool held = isVisible();
    // The keyboard is grabbed only while the window shows, so it is released and regrabbed only
    // then.
    if (held)
        releaseKeyboard(); // the menu takes the keyboard while it is open
    const QAction* chosen = menu.exec(globalPoint);
    if (held)
        grabKeyboard();
    // A cancelled menu keeps the current shape.
    if (!chosen)
        return;
    m_shapeName = chosen->data().toString();
    m_shape = ShapeChoice::fromName(m_shapeName);
}

void CaptureWindow::startSelection(QPoint point)
{
    m_selecting = true;
    m_shape->setStart(point);
    // Start and end coincide, so the selection begins empty; the full update draws the dimming at
    // once.
    m_shape->setEnd(point);
    updateCursor(point);
    update();
}

void CaptureWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    updateCursor(point);
    if (m_selecting) {
        moveSelection(point);
        return;
    }
    // The tip follows the pointer only over a finished capture and never while selecting.
    if (!isOverCapture(point))
        m_tip->hide();
    else
        m_tip->showAt(event->globalPosition().toPoint() + QPoint(tipOffset, tipOffset));
}

void CaptureWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // A right release beside the capture does nothing.
        if (isOverCapture(point))
            showMenu(point, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    endSelection(point);
}

void CaptureWindow::finishSelection(QPoint point)
{
    m_shape->setEnd(point);
    QString error;
    m_picture = m_shape->cutOut(m_snapshot);
    // isCaptured() depends only on this path being non-empty, so a failed save leaves the window
    // uncaptured.
    m_capturedPath = CaptureFile::save(m_picture, m_captureFolder, error);
    if (!isCaptured()) {
        // Nothing was captured: the next press starts a new selection with the same shape.
        m_picture = QImage();
        m_shape = ShapeChoice::fromName(m_shapeName);
    }
    update();
}

void CaptureWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT done();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter captures: the selection being drawn, else the whole screen; on a finished capture it
        // hands it over as a click does.
        if (m_selecting) {
            // Ends at the last tracked end point, since a key carries no pointer position.
            endSelection(m_shape->end());
        } else if (!isCaptured()) {
            captureWholeScreen();
        } else {
            m_tip->hide();
            removeOutline();
            handOver();
            Q_EMIT done();
        }
        return;
    }
    // Other keys go to the base class.
    QWidget::keyPressEvent(event);
}

void CaptureWindow::timerEvent(QTimerEvent* event)
{
    // Events from other timers pass to the base class.
    if (event->timerId() != m_clickTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    onClickTimer();
}

void CaptureWindow::onClickTimer()
{
    // A QBasicTimer repeats until stopped, so it is stopped before anything else.
    m_clickTimer.stop();
    m_tip->hide();
    removeOutline();
    // If the button was released before the timer fired, the press was a click and hands the
    // capture over. If it is still held, it becomes a drag, and a drag nobody accepted ends the
    // run, so the destructor removes the file.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        handOver();
        Q_EMIT done();
    } else if (startDrag() == Qt::IgnoreAction) {
        Q_EMIT done();
    } else {
        Q_EMIT keepDrop(); // the drop's data is read from this process after the drag returns
    }
}

void CaptureWindow::removeOutline()
{
    m_showOutline = false;
    // A synchronous repaint shows the window without outline or hint before it is hidden or handed
    // over.
    repaint();
}

void CaptureWindow::showMenu(QPoint, QPoint globalPoint)
{
    m_tip->hide();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu%1").arg(contextMenu));
    menu.addAction(ScreentakeStrings::grabItCommand())->setData(int(Menu::GrabIt));
    menu.addAction(ScreentakeStrings::copyCommand())->setData(int(Menu::CopyToClipboard));
    menu.addSeparator();
    menu.addAction(ScreentakeStrings::exitCommand())->setData(int(Menu::Exit));
    releaseKeyboard(); // the menu takes the keyboard while it is open
    const QAction* chosen = menu.exec(globalPoint);
    grabKeyboard();
    if (!chosen)
        return;
    switch (chosen->data().toInt()) {
    // Grab It acts as a click on the capture does.
    case Menu::GrabIt:
        removeOutline();
        handOver();
        Q_EMIT done();
        break;
    case Menu::CopyToClipboard:
        // Copy ends nothing: copyToClipboard hides the window and asks to be kept alive.
        copyToClipboard();
        break;
    case Menu::Exit:
        Q_EMIT done();
        break;
    default:
        break;
    }
}

void CaptureWindow::handOver()
{
    const WebstripLibrary::Result result = WebstripLibrary::handOver(m_capturedPath);
    // The toolbar library took the file over: it is the agent's from now on.
    m_handedOver = result == WebstripLibrary::Result::HandedOver;
    // Only NotFound shows a message; any other result returns quietly.
    if (result != WebstripLibrary::Result::NotFound)
        return;
    // The window gives up the keyboard and hides first, so the message box, which has no parent,
    // can take input and is not covered.
    releaseKeyboard();
    hide();
    QMessageBox::critical(nullptr, ScreentakeStrings::captureFailedCaption(), ScreentakeStrings::noWebstripText());
}

void CaptureWindow::copyToClipboard()
{
    QGuiApplication::clipboard()->setMimeData(CaptureMimeData::forClipboard(m_capturedPath, m_picture));
    hide();
    Q_EMIT keepClipboard();
}

Qt::DropAction CaptureWindow::startDrag()
{
    // Hiding the window exposes the program under the pointer as a drop target.
    hide();
    releaseKeyboard();
    auto* drag = new QDrag(this);
    drag->setMimeData(CaptureMimeData::forDrag(m_capturedPath));
    const QSize size = CaptureMimeData::dragPictureSize(m_picture.size());
    QPixmap picture = QPixmap::fromImage(
        size == m_picture.size() ? m_picture : m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(size.width() / 2, size.height() / 2));
    // Only copying is offered, and exec blocks until the drop ends or is refused.
    return drag->exec(Qt::CopyAction);
}
