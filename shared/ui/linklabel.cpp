/*
 * Implements a QLabel that acts as a link. Colours and font flags live in members, and
 * applyPalette or applyFont pushes them to the widget whenever one changes. Enter, leave and
 * enable-change events keep m_hovered current, and m_hovered picks the colour shown. A press and a
 * release together, tracked through m_pressed, become clicked().
 */
#include "ui/linklabel.h"

#include <QEnterEvent>
#include <QMouseEvent>

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setHorizontalAlignment(Qt::AlignLeft);
    setCursor(Qt::PointingHandCursor);
    // Applied here so the default colours take effect even if no setter is ever called.
    applyPalette();
}

LinkLabel* LinkLabel::underlinedLink(const QString& text, QWidget* parent)
{
    auto* link = new LinkLabel(text, parent);
    link->setColor(Palette::linkBlue());
    link->setHoverColor(Palette::headingBlue());
    link->setUnderline(true);
    return link;
}

void LinkLabel::setColor(const QColor& color)
{
    m_color = color;
    applyPalette();
}

void LinkLabel::setHoverColor(const QColor& color)
{
    m_hoverColor = color;
    applyPalette();
}

void LinkLabel::setBold(bool bold)
{
    m_bold = bold;
    applyFont();
}

void LinkLabel::setUnderline(bool underline)
{
    m_underline = underline;
    applyFont();
}

void LinkLabel::setBackground(const QBrush& brush)
{
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Window, brush);
    setPalette(palette);
    setAutoFillBackground(true);
}

void LinkLabel::setClickable(bool clickable)
{
    m_clickable = clickable;
    // Turning clicking off also ends any hover, so the normal colour returns at once rather than
    // on the next leave.
    m_hovered = m_hovered && clickable;
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    applyPalette();
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    // A disabled or non-clickable label never takes the hover colour.
    if (!m_clickable || !isEnabled())
        return;
    m_hovered = true;
    applyPalette();
}

void LinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    // Leaving cancels a pending press. If the pointer is dragged out and back before release, no
    // click follows.
    m_pressed = false;
    if (!m_hovered)
        return;
    m_hovered = false;
    applyPalette();
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = m_clickable && event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press recorded on this label, a left release, and a release point
    // inside the label's own rectangle.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted only after the base handler has run, and not while disabled.
    if (click && isEnabled())
        Q_EMIT clicked();
}

void LinkLabel::setHorizontalAlignment(Qt::Alignment alignment)
{
    // Only the horizontal bits are kept. For example, AlignRight|AlignTop becomes
    // AlignRight|AlignVCenter.
    setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void LinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // Disabling while hovered clears the hover, so re-enabling shows the normal colour, not a
    // stale hover colour.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_hovered) {
        m_hovered = false;
        applyPalette();
    }
}

void LinkLabel::applyPalette()
{
    QPalette palette = this->palette();
    // Active and Inactive get the same colour, so the link keeps its look when its window loses
    // focus. Disabled is always grey.
    const QColor shown = m_hovered ? m_hoverColor : m_color;
    palette.setColor(QPalette::Active, QPalette::WindowText, shown);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, shown);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Palette::grey());
    setPalette(palette);
}

void LinkLabel::applyFont()
{
    // Only these two are set, so everything else keeps following the parent window's font.
    QFont font;
    font.setBold(m_bold);
    font.setUnderline(m_underline);
    setFont(font);
}
