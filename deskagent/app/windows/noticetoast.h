#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

// The small window that slides out of the desktop panel when the service has a message for the
// user, waits, and slides back. While the pointer is over it, it stays; a left click is told by
// clicked(), on which the main window opens the message.
class NoticeToast : public QWidget {
    Q_OBJECT

public:
    enum class Phase { Hidden, Showing, Waiting, Hiding };
    // The screen edge the panel sits on, and so the edge the toast comes out of.
    enum class Side { Bottom, Top, Left, Right };

    NoticeToast();

    // Times in milliseconds: sliding out, waiting, sliding back.
    void showNotice(const QString& text, int showMs = 500, int stayMs = 4000, int hideMs = 400);

    // The screen and the part of it that the panels leave free; taken from the primary screen when
    // the toast is made.
    void setScreenAreas(const QRect& screen, const QRect& workArea);
    static Side panelSide(const QRect& screen, const QRect& workArea);

    Phase phase() const { return m_phase; }
    Side side() const { return m_side; }
    QString text() const { return m_text; }
    // Where the toast waits, and where it slides in from and back to.
    QPoint restingPosition() const;
    QPoint outsidePosition() const;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void slideOut();
    void step();
    void waitThere();
    void stayEnded();
    int stepInterval(int durationMs) const;
    QRect textRect() const;
    QFont textFont() const;

    QPixmap m_skin;
    QRect m_screen;
    QRect m_workArea;
    QString m_text;
    Phase m_phase = Phase::Hidden;
    Side m_side = Side::Bottom;
    QPoint m_position;
    int m_showMs = 500;
    int m_stayMs = 4000;
    int m_hideMs = 400;
    bool m_hovered = false;
    QTimer m_stepTimer;
    QTimer m_stayTimer;
};
