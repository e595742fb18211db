#pragma once

// The wait on the live screen (X11): nothing covers the screen until the user begins. The hint
// lies near the bottom of the screen in a small window of its own, which holds the pointer (with a
// cross cursor) and the keyboard. The first left press freezes the screen there and then and drives
// that first drag in the capture window (the hint's window keeps the pointer until the button is
// released); Enter freezes it and captures it whole; a right click offers the shapes; Escape ends
// the run. GUI thread; the capture window and the screen source outlive it.
#include <QImage>
#include <QLabel>

class CaptureWindow;
class X11ScreenSnapshot;

class LiveScreenWait : public QLabel {
    Q_OBJECT

public:
    LiveScreenWait(CaptureWindow& window, X11ScreenSnapshot& source);

    // Remembers the screen as it is without the hint (the place the hint covers is taken from
    // this picture when the screen is frozen), then shows the hint and takes pointer and keyboard.
    void start();

Q_SIGNALS:
    void cancelled();
    void failed(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Takes the screen and shows it frozen; false (failed() sent) when it cannot be taken.
    bool freeze();
    void hold();
    void letGo();
    QPoint inWindow(QPointF global) const { return global.toPoint() - m_desktop.topLeft(); }

    CaptureWindow& m_window;
    X11ScreenSnapshot& m_source;
    QImage m_before;
    QRect m_desktop;
    bool m_holding = false;
    bool m_dragging = false;
    bool m_frozen = false;
};
