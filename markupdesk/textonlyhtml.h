#pragma once

// "Convert to Text Only": the body's plain text as HTML, one "<BR>" per line end. The text is
// escaped, so text that looks like markup stays text.
#include <QString>

class TextOnlyHtml {
public:
    static QString fromText(const QString& text);
};
