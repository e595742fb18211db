#pragma once

// The capture tool's texts: those with a resource number by number, the others by name. Stateless;
// any thread; an unknown number gives an empty text.
#include <QList>
#include <QString>

#include <utility>

class ScreentakeStrings {
public:
    enum Id {
        TipText = 137,
        TipTitle = 138,
    };

    static QString text(int id);

    // The tip's text when its numbered text is empty.
    static QString fallbackTipText();
    static QString grabItCommand();
    static QString copyCommand();
    static QString exitCommand();
    static QString captureFailedCaption();
    static QString noWebstripText();
    // The frozen screen could not be taken; the reason follows.
    static QString screenFailedText();
    // The one-line guidance shown while the screen is captured.
    static QString hintText();
    // The right-click menu of shapes: each shape's command-line name (empty for the rectangle) and label.
    static QList<std::pair<QString, QString>> shapeCommands();
    // Standard error's line when the program has no display to show its windows on.
    static QString noDisplayText();
};
