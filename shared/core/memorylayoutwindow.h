#pragma once

#include "vistrel_core_export.h"

#include "core/layoutwindow.h"

// A window without a screen: children are identifiers and rectangles, moves change them, and
// messages are collected instead of shown. For exercising layouts and measuring them.
class VISTREL_CORE_EXPORT MemoryLayoutWindow : public LayoutWindow {
public:
    struct Message {
        QString caption;
        QString text;
        MessageIcon icon = MessageIcon::None;
    };

    // The default text extent gives dialog units of 6 x 13 pixels per 4 x 8 units.
    explicit MemoryLayoutWindow(
        const QRect& clientRect = QRect(0, 0, 600, 400), const QSize& textExtent = QSize(312, 13));

    // Children are added from the top of the z-order down.
    void addChild(int id, const QRect& rect);
    QRect childRect(int id) const;
    void setClientRect(const QRect& rect) { m_clientRect = rect; }
    void setMinimised(bool minimised) { m_minimised = minimised; }

    const QList<Message>& messages() const { return m_messages; }
    int placedCount() const { return m_placedCount; }
    int batchCount() const { return m_batchCount; }
    const QList<int>& invalidated() const { return m_invalidated; }

    bool isMinimised() const override { return m_minimised; }
    QList<Child> children() override { return m_children; }
    QRect clientRect() const override { return m_clientRect; }
    QSize textExtent(const QString& text) const override;
    void placeChildren(const QList<Placement>& placements) override;
    void invalidateChild(int index) override { m_invalidated.append(index); }
    void showMessage(const QString& caption, const QString& text, MessageIcon icon) override;

private:
    QRect m_clientRect;
    QSize m_textExtent;
    bool m_minimised = false;
    QList<Child> m_children;
    QList<Message> m_messages;
    QList<int> m_invalidated;
    int m_placedCount = 0;
    int m_batchCount = 0;
};
