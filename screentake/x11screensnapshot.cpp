/*
 * Grabs every screen and paints each one into a single picture of the virtual desktop, then emits
 * taken with that picture and rectangle, or emits failed.
 */
#include "x11screensnapshot.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

void X11ScreenSnapshot::take()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        Q_EMIT failed(QStringLiteral("no screen"));
        return;
    }
    // All monitors, not only the primary one: the selection may lie on any of them.
    const QRect desktop = screens.first()->virtualGeometry();
    // The first screen's virtual geometry is shifted so its top-left is (0,0), and any gaps
    // between monitors stay black.
    QImage picture(desktop.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (QScreen* screen : screens) {
        const QPixmap shot = screen->grabWindow(0);
        if (shot.isNull()) {
            // One failed grab abandons the whole picture, so no taken follows.
            Q_EMIT failed(QStringLiteral("the X server gave no picture of %1").arg(screen->name()));
            return;
        }
        // A screen at (1920,0) on a desktop starting at (0,0) lands 1920 pixels to the right.
        painter.drawPixmap(QRect(screen->geometry().topLeft() - desktop.topLeft(), screen->geometry().size()), shot);
    }
    painter.end();
    Q_EMIT taken(picture, desktop);
}
