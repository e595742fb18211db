/*
 * Gives the capture tool's user texts: the numbered ones from a table built on first use, the
 * others as fixed strings from functions of their own.
 */
#include "screentakestrings.h"

#include <QHash>

QString ScreentakeStrings::text(int id)
{
    // A function-local static: built once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const QHash<int, QString> table {
        { TipText, QStringLiteral("Click to capture now or right-click for other options.") },
        { TipTitle, QStringLiteral("Vistrel Capture") },
    };
    // An unknown id gives an empty QString; for the tip, fallbackTipText() is the text to use
    // then.
    return table.value(id);
}

QString ScreentakeStrings::fallbackTipText() { return QStringLiteral("Click or Drag Selected Area to Norvane"); }

// The ampersand marks the following letter as the menu's keyboard mnemonic, here G.
QString ScreentakeStrings::grabItCommand() { return QStringLiteral("&Grab It!"); }

QString ScreentakeStrings::copyCommand() { return QStringLiteral("Copy to &Clipboard"); }

QString ScreentakeStrings::exitCommand() { return QStringLiteral("E&xit"); }

QString ScreentakeStrings::captureFailedCaption() { return QStringLiteral("Capture Failed"); }

QString ScreentakeStrings::noWebstripText()
{
    return QStringLiteral("Failed to find webstrip DLL in order to capture image.");
}

// The %1 is filled by arg() with the reason the screen could not be taken.
QString ScreentakeStrings::screenFailedText() { return QStringLiteral("The screen could not be captured: %1"); }

QString ScreentakeStrings::noDisplayText()
{
    return QStringLiteral("screentake: there is no display to capture; run it in a desktop session.");
}

QString ScreentakeStrings::hintText()
{
    return QStringLiteral("Drag to select an area, then click it to upload \u2022 Enter: the whole screen "
                          "\u2022 Right-click: shapes \u2022 Esc: cancel");
}

QList<std::pair<QString, QString>> ScreentakeStrings::shapeCommands()
{
    // The first name is empty, so the rectangle is the shape chosen with no name given; the name
    // matched on the command line and the label shown need not agree, as with Parallelogram and
    // its Diamond label.
    return { { QString(), QStringLiteral("&Rectangle") },
        { QStringLiteral("RoundedRectangle"), QStringLiteral("R&ounded Rectangle") },
        { QStringLiteral("Ellipse"), QStringLiteral("&Ellipse") },
        { QStringLiteral("Triangle"), QStringLiteral("&Triangle") },
        { QStringLiteral("Parallelogram"), QStringLiteral("&Diamond") },
        { QStringLiteral("Irregular"), QStringLiteral("&Free Hand") } };
}
