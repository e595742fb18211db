/*
 * Keeps children, the client rectangle and the text extent in memory; placements rewrite children
 * by index, while messages and invalidations are only recorded.
 */
#include "core/memorylayoutwindow.h"

MemoryLayoutWindow::MemoryLayoutWindow(const QRect& clientRect, const QSize& textExtent)
    : m_clientRect(clientRect)
    , m_textExtent(textExtent)
{
}

void MemoryLayoutWindow::addChild(int id, const QRect& rect) { m_children.append({ id, rect }); }

QRect MemoryLayoutWindow::childRect(int id) const
{
    // The first child with the id wins; an unknown id gives an empty QRect.
    for (const Child& child : m_children) {
        if (child.id == id)
            return child.rect;
    }
    return {};
}

// Every text is as wide as the measuring alphabet: only that one is ever asked for.
QSize MemoryLayoutWindow::textExtent(const QString&) const { return m_textExtent; }

void MemoryLayoutWindow::placeChildren(const QList<Placement>& placements)
{
    for (const Placement& placement : placements)
        m_children[placement.index].rect = placement.rect;
    // Totals run across calls: batches of 3 and 2 give 5 placed in 2 batches, and an empty batch
    // still counts as one.
    m_placedCount += placements.size();
    ++m_batchCount;
}

void MemoryLayoutWindow::showMessage(const QString& caption, const QString& text, MessageIcon icon)
{
    m_messages.append({ caption, text, icon });
}
