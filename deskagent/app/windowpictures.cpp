#include "windowpictures.h"

// The pictures live in a static library: nothing else refers to them, so they are registered by hand.
static void registerWindowPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(windows);
        return true;
    }();
    Q_UNUSED(registered);
}

QPixmap WindowPictures::picture(const QString& name)
{
    registerWindowPictures();
    return QPixmap(QStringLiteral(":/windows/") + name + QStringLiteral(".png"));
}
