#pragma once

// Colours between the editor and the document: the "#RRGGBB" form the document takes, the numbers
// hosts store (0x00BBGGRR, red in the low byte) and the texts the document answers ("rgb(r, g, b)",
// "#rrggbb"). Pure functions.
#include <QColor>
#include <QString>
#include <QVariant>

#include <optional>

class HtmlColor {
public:
    static QString htmlForm(const QColor& colour);
    static quint32 toBgr(const QColor& colour);
    static QColor fromBgr(quint32 bgr);
    // A colour from what the document answered; none for names, empty texts and anything else.
    static std::optional<QColor> fromDocumentValue(const QVariant& value);
};
