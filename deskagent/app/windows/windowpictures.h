#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the agent's windows, compiled into the program.
class WindowPictures {
public:
    // ":/windows/<name>.png"; a null pixmap when there is no such picture.
    static QPixmap picture(const QString& name);
};
