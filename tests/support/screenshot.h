#pragma once

// Saves what a window shows to <build>/test-artifacts/<name>.png, for a reviewer to look at. The
// window belongs to the caller; a file that cannot be written is no test failure.
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

inline void saveScreenshot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("VISTREL_BIN_DIR") + QStringLiteral("/../test-artifacts");
    if (QDir().mkpath(folder))
        window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
