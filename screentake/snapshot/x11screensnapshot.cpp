#include "snapshot/x11screensnapshot.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

QImage X11ScreenSnapshot::grab(QRect& desktop, QString& reason) const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        reason = QStringLiteral("no screen");
        return QImage();
    }
    // All monitors, not only the primary one: the selection may lie on any of them. On a scaled
    // display each screen's picture has more pixels than points; all of them are kept.
    desktop = screens.first()->virtualGeometry();
    const qreal scale = screens.first()->devicePixelRatio();
    QImage picture((QSizeF(desktop.size()) * scale).toSize(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (QScreen* screen : screens) {
        const QPixmap shot = screen->grabWindow(0);
        if (shot.isNull()) {
            reason = QStringLiteral("the X server gave no picture of %1").arg(screen->name());
            return QImage();
        }
        painter.drawPixmap(QRectF(screen->geometry().topLeft() - desktop.topLeft(), screen->geometry().size()), shot,
            QRectF(QPointF(0, 0), QSizeF(shot.size())));
    }
    painter.end();
    return picture;
}

void X11ScreenSnapshot::take()
{
    QRect desktop;
    QString reason;
    const QImage picture = grab(desktop, reason);
    if (picture.isNull())
        Q_EMIT failed(reason);
    else
        Q_EMIT taken(picture, desktop);
}
