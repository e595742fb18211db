/*
 * Plays a notice sound by starting paplay, or canberra-gtk-play when paplay is missing or fails to
 * start, as a detached process given the file's absolute path.
 */
#include "facilities/desktopnoticesound.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

NoticeSound::~NoticeSound() = default;

bool DesktopNoticeSound::play(const QString& file)
{
    // A path that is not an existing regular file answers false before any player is looked up.
    if (!QFileInfo(file).isFile())
        return false;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    const QString paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    if (!paplay.isEmpty() && QProcess::startDetached(paplay, { absolute }))
        return true;
    const QString canberra = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
    return !canberra.isEmpty() && QProcess::startDetached(canberra, { QStringLiteral("-f"), absolute });
}
