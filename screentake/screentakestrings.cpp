#include "screentakestrings.h"

#include <QHash>

QString ScreentakeStrings::text(int id)
{
    static const QHash<int, QString> table {
        { TipText, QStringLiteral("Click to capture now or right-click for other options.") },
        { TipTitle, QStringLiteral("Vistrel Capture") },
    };
    return table.value(id);
}

QString ScreentakeStrings::fallbackTipText() { return QStringLiteral("Click or Drag Selected Area to Norvane"); }

QString ScreentakeStrings::grabItCommand() { return QStringLiteral("&Grab It!"); }

QString ScreentakeStrings::copyCommand() { return QStringLiteral("Copy to &Clipboard"); }

QString ScreentakeStrings::exitCommand() { return QStringLiteral("E&xit"); }

QString ScreentakeStrings::captureFailedCaption() { return QStringLiteral("Capture Failed"); }

QString ScreentakeStrings::noWebstripText()
{
    return QStringLiteral("Failed to find webstrip DLL in order to capture image.");
}

QString ScreentakeStrings::screenFailedText() { return QStringLiteral("The screen could not be captured: %1"); }
