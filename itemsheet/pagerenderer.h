#pragma once

// Renders the whole document of a browser view into a picture without showing it: the window around
// the view is shown off screen (never on the screen, never taking the focus), resized so the view
// holds the whole document (capped, since memory grows with width x height), and grabbed once the
// document has loaded, every picture in it is complete and a frame has been drawn after that. The
// scroll bars are hidden while rendering and given back after. One render per object; GUI thread
// only; never waits in a nested loop. A view that goes away ends the render with a null picture.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

class QTimer;
class QWebEngineView;

class PageRenderer : public QObject {
    Q_OBJECT

public:
    static constexpr QSize largest { 1280, 8000 };

    PageRenderer(QWebEngineView* view, QWidget* window, QObject* parent = nullptr);

    void start();

Q_SIGNALS:
    void rendered(const QImage& page);

private:
    void measured(const QVariant& size);
    void poll();
    void grabNow();
    void finish(const QImage& page);

    QPointer<QWebEngineView> m_view;
    QPointer<QWidget> m_window;
    QTimer* m_poll;
    QSize m_target;
    bool m_frameAsked = false;
    bool m_finished = false;
};
