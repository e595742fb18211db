#pragma once

// Where the frozen screen comes from. An implementation takes one picture of the whole desktop and
// reports it once, on the GUI thread: taken() with the picture and the desktop rectangle it covers,
// or failed() with the reason (the user refused, no screenshot service, an unreadable picture).
#include <QImage>
#include <QObject>
#include <QRect>

#include <memory>

class ScreenSnapshot : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // The source for the running session: the desktop portal on Wayland (or wherever
    // VISTREL_SCREENTAKE_PORTAL=1), the X server otherwise.
    static std::unique_ptr<ScreenSnapshot> forSession();

    virtual void take() = 0;

Q_SIGNALS:
    void taken(const QImage& picture, const QRect& desktop);
    void failed(const QString& reason);
};
