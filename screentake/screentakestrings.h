#pragma once

// The capture tool's texts: those with a resource number by number, the others by name. Stateless;
// any thread; an unknown number gives an empty text.
#include <QString>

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
};
