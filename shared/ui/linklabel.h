#pragma once

#include "ui/palette.h"
#include "vistrel_ui_export.h"

#include <QBrush>
#include <QColor>
#include <QLabel>

// A text that looks and behaves like a hyperlink: drawn in its own colour (grey while disabled),
// switching to the hover colour with a hand cursor while the pointer is over it, and reporting
// a left click. Plain coloured labels of the same windows use it too, with the hover effect off.
class VISTREL_UI_EXPORT LinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit LinkLabel(const QString& text = {}, QWidget* parent = nullptr);
    // The upload windows' link: blue, underlined, heading blue under the pointer.
    static LinkLabel* underlinedLink(const QString& text, QWidget* parent);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor hoverColor() const { return m_hoverColor; }
    void setHoverColor(const QColor& color);
    void setBold(bool bold);
    void setUnderline(bool underline);
    // Filled behind the text; without one the parent shows through.
    void setBackground(const QBrush& brush);
    // Left, centred or right; the text is always centred vertically.
    void setHorizontalAlignment(Qt::Alignment alignment);
    // Off for labels that only carry a colour: no hand, no hover colour, no clicks.
    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyPalette();
    void applyFont();

    QColor m_color = Palette::linkBlue();
    QColor m_hoverColor = Palette::headingBlue();
    bool m_bold = false;
    bool m_underline = false;
    bool m_clickable = true;
    bool m_hovered = false;
    bool m_pressed = false;
};
