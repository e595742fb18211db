#pragma once

// Renders the whole document of a browser view into a picture without showing it: the window around
// the view is shown off screen (never on the screen, never taking the focus), resized so the view
// holds the whole document (capped, since memory grows with width x height), and grabbed once the
// page has taken the view's size, the document has loaded, every picture within the drawn area is
// complete and a frame has been drawn after that. A size the window cannot take (its smallest or
// largest size) is drawn as the view has it. The scroll bars are hidden while rendering and given
// back after. One render per object; GUI thread only; never waits in a nested loop. A view that goes
// away ends the render with a null picture.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

class QTimer;
class QWebEngineView;

class PageRenderer : public QObject {
    Q_OBJECT

public:
    PageRenderer(QWebEngineView* view, QWidget* window, QSize largest, QObject* parent = nullptr);

    void start();

Q_SIGNALS:
    void rendered(const QImage& page);

private:
    void measured(const QVariant& size);
    void fitWindow();
    void poll();
    void grabNow();
    void finish(const QImage& page);

    QPointer<QWebEngineView> m_view;
    QPointer<QWidget> m_window;
    QTimer* m_poll;
    QSize m_largest;
    QSize m_target;
    bool m_frameAsked = false;
    bool m_finished = false;
};
