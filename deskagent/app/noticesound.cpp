/*
 * Plays a sound file by starting an external player as a detached process, first paplay and then
 * canberra-gtk-play. It reports whether either one started.
 */
#include "noticesound.h"

#include "agentsettings.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString NoticeSound::defaultFile()
{
    return AgentSettings::instance().installFolder() + QStringLiteral("/wav/new_message.wav");
}

bool NoticeSound::play(const QString& file)
{
    // A missing file returns false before any player is looked up.
    if (!QFileInfo(file).isFile())
        return false;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // PulseAudio's player where it runs (PipeWire serves it too), the freedesktop sound player otherwise.
    const QString paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    // If paplay is missing or fails to start, canberra-gtk-play is tried next. False means neither
    // was found or started.
    if (!paplay.isEmpty() && QProcess::startDetached(paplay, { absolute }))
        return true;
    const QString canberra = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
    return !canberra.isEmpty() && QProcess::startDetached(canberra, { QStringLiteral("-f"), absolute });
}
