#pragma once

#include "vistrel_ui_export.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// One browser the launcher knows how to drive, and the table of them. The launcher keeps a copy of
// the default browser's row and adjusts its flags and rectangle on that copy only.
struct VISTREL_UI_EXPORT KnownBrowser {
    enum class OpenWay {
        Automation, // browsers without a remote command line on this desktop: the shell opens the page
        RemoteCommand, // the browser's own command line hands the page to its running instance
    };

    quint32 identifier = 0;
    QString programFileName; // lower case, as the desktop entry's command names the program
    // The name the browser once answered page requests under; the program file name without
    // extension, except for the Netscape row. Kept with the table; the command line does that job now.
    QString serviceName;
    QString windowClassName; // matched against either half of a window's WM_CLASS
    QStringList startCommand; // program and arguments; empty when the browser's command is unknown
    bool placeWindow = true;
    bool furtherFlag = true; // set or cleared as the table and the agent ask; nothing reads it
    QRect windowRect;
    OpenWay way = OpenWay::Automation;

    // Built once per process, in the order the default browser is looked for.
    static const QList<KnownBrowser>& table();

    // The first row, in table order, whose program file name is one of the command's program names
    // (lower case); the first row when none is.
    static KnownBrowser forProgramNames(const QStringList& programNames);
};
