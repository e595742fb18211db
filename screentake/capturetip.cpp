/*
 * A frameless, top-most tooltip window that shows a bold title and an explanatory text, sized once
 * in the constructor and then only moved by showAt.
 */
#include "capturetip.h"

#include "screentakeids.h"
#include "screentakestrings.h"

CaptureTip::CaptureTip(QWidget* owner)
    : QLabel(owner, Qt::ToolTip | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    // The title holds at most 63 characters.
    const QString title = ScreentakeStrings::text(ScreentakeStrings::TipTitle).left(63);
    QString text = ScreentakeStrings::text(ScreentakeStrings::TipText);
    if (text.isEmpty())
        text = ScreentakeStrings::fallbackTipText();
    setTextFormat(Qt::RichText);
    // Both strings are HTML-escaped, so any markup in them shows as plain text inside the
    // rich-text label.
    setText(QStringLiteral("<b>&#x2139; %1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped()));
    setWordWrap(true);
    setMaximumWidth(ScreentakeIds::tipMaxWidth);
    setAccessibleName(title);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setMargin(4);
    // Sizes the label to its wrapped text within the maximum width, so showAt never has to resize
    // it.
    adjustSize();
}

void CaptureTip::showAt(QPoint globalPoint)
{
    move(globalPoint);
    // Calling it on every mouse move only moves a tip that is already visible.
    if (!isVisible())
        show();
}
