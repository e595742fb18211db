#pragma once

// The selection window: the frozen screen over the whole desktop, top-most, on which the user drags
// out a shape; then a click on the capture hands it to the browser toolbar library, a held press
// drags it elsewhere, the right-click menu copies it. GUI thread; owns its shape, tip and picture.
// A capture that fails (an empty area, an unwritable folder) leaves the window waiting for a new
// selection; done() says the run is over, keepClipboard() and keepDrop() that it must live on to
// serve the clipboard or the drop. The capture file is removed with the window unless it was
// handed over for upload.
#include "shapes/captureshape.h"

#include <QBasicTimer>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <memory>

class CaptureTip;

class CaptureWindow : public QWidget {
    Q_OBJECT

public:
    CaptureWindow(const QString& shapeName, const QString& captureFolder, QWidget* parent = nullptr);
    ~CaptureWindow() override;

    // Shows `snapshot` over `desktop` and waits for the selection. A snapshot with more pixels than
    // the desktop has points (a scaled display) is shown at the desktop's size and cut at its own.
    void showFrozen(const QImage& snapshot, const QRect& desktop);
    QString capturedPath() const { return m_capturedPath; }

    // The selection driven from outside (the live screen's wait holds the pointer until its first
    // drag ends); points in this window's coordinates.
    void beginSelection(QPoint point);
    void moveSelection(QPoint point);
    void endSelection(QPoint point);
    // Captures the whole screen (Enter before any selection).
    void captureWholeScreen();
    // The right-click menu of shapes at `globalPoint`; the one chosen cuts the next selection.
    void chooseShape(QPoint globalPoint);
    // The one-line guidance: how to capture, the right-click shapes, Escape.
    static QString hintText();
    // Where the hint lies on a desktop of `size`: centred near the bottom.
    static QRect hintRect(const QSize& desktop, const QFontMetrics& metrics);

Q_SIGNALS:
    void done();
    // The capture is on the clipboard, which this process must serve until another program takes it.
    void keepClipboard();
    // The capture was dropped on another program, which may still be reading it from this process.
    void keepDrop();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool isCaptured() const { return !m_capturedPath.isEmpty(); }
    bool isOverCapture(QPoint point) const;
    void updateCursor(QPoint point);
    void startSelection(QPoint point);
    void finishSelection(QPoint point);
    void onClickTimer();
    void showMenu(QPoint point, QPoint globalPoint);
    void paintHint(QPainter& painter) const;
    void removeOutline();
    void handOver();
    void copyToClipboard();
    Qt::DropAction startDrag();

    QString m_shapeName;
    QString m_captureFolder;
    std::unique_ptr<CaptureShape> m_shape;
    QImage m_snapshot;
    QImage m_picture;
    QString m_capturedPath;
    bool m_handedOver = false;
    bool m_selecting = false;
    bool m_showOutline = true;
    QBasicTimer m_clickTimer;
    CaptureTip* m_tip;
};
