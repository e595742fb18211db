/*
 * Loads a window picture by name from the resources compiled into the program.
 */
#include "windows/windowpictures.h"

QPixmap WindowPictures::picture(const QString& name)
{
    return QPixmap(QStringLiteral(":/windows/") + name + QStringLiteral(".png"));
}
