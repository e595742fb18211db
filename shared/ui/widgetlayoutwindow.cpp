/*
 * Adapts a QWidget to the layout engine's LayoutWindow interface. children() takes a snapshot of
 * the direct child widgets, top of the stack first, into m_children. Indices in placeChildren and
 * invalidateChild refer to that snapshot, so children() must run first. The QPointer entries turn
 * null when a child is deleted, and such children are then skipped.
 */
#include "ui/widgetlayoutwindow.h"

#include "ui/controlid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>

WidgetLayoutWindow::WidgetLayoutWindow(QWidget* widget)
    : m_widget(widget)
{
}

bool WidgetLayoutWindow::isMinimised() const { return m_widget->isMinimized(); }

QList<LayoutWindow::Child> WidgetLayoutWindow::children()
{
    // Each call replaces the previous snapshot, so earlier indices lose their meaning.
    m_children.clear();
    QList<Child> children;
    const QObjectList& objects = m_widget->children();
    // Qt keeps children bottom of the stack first.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        QWidget* child = qobject_cast<QWidget*>(*it);
        // Non-widget objects and child top-level windows are left out of both lists, keeping the
        // two lists index-aligned.
        if (!child || child->isWindow())
            continue;
        m_children.append(child);
        children.append({ ControlId::of(child).value_or(ControlId::none), child->geometry() });
    }
    return children;
}

QRect WidgetLayoutWindow::clientRect() const { return m_widget->rect(); }

QSize WidgetLayoutWindow::textExtent(const QString& text) const
{
    const QFontMetrics metrics(m_widget->font());
    // The height is one line of the widget's font, whatever the text holds.
    return { metrics.horizontalAdvance(text), metrics.height() };
}

void WidgetLayoutWindow::placeChildren(const QList<Placement>& placements)
{
    // One repaint for the whole batch.
    const bool updates = m_widget->updatesEnabled();
    // The previous state is restored afterwards, not forced on, so a widget that was already
    // suspended stays suspended.
    m_widget->setUpdatesEnabled(false);
    for (const Placement& placement : placements) {
        if (QWidget* child = childAt(placement.index)) {
            const QRect& rect = placement.rect;
            // Negative sizes are clamped. A width of -5 becomes 0.
            child->setGeometry(rect.x(), rect.y(), qMax(0, rect.width()), qMax(0, rect.height()));
        }
    }
    m_widget->setUpdatesEnabled(updates);
}

void WidgetLayoutWindow::invalidateChild(int index)
{
    if (QWidget* child = childAt(index))
        child->update();
}

void WidgetLayoutWindow::showMessage(const QString& caption, const QString& text, MessageIcon icon)
{
    // Error boxes are owned by the active window; other messages have no owner.
    QWidget* owner = icon == MessageIcon::Error ? QApplication::activeWindow() : nullptr;
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
        QMessageBox::Ok, owner);
    box.exec();
}

QWidget* WidgetLayoutWindow::childAt(int index) const
{
    // Returns null for an index outside the snapshot or a child deleted since.
    return index >= 0 && index < m_children.size() ? m_children[index].data() : nullptr;
}
