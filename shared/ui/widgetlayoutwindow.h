#pragma once

#include "vistrel_ui_export.h"

#include "core/layoutwindow.h"

#include <QPointer>
#include <QWidget>

// The children of a widget as the layout engine sees them. A child's control identifier is the one
// ControlId tagged it with; children without one have ControlId::none and no rule can name them.
class VISTREL_UI_EXPORT WidgetLayoutWindow : public LayoutWindow {
public:
    explicit WidgetLayoutWindow(QWidget* widget);

    bool isMinimised() const override;
    QList<Child> children() override;
    QRect clientRect() const override;
    QSize textExtent(const QString& text) const override;
    void placeChildren(const QList<Placement>& placements) override;
    void invalidateChild(int index) override;
    void showMessage(const QString& caption, const QString& text, MessageIcon icon) override;

private:
    QWidget* childAt(int index) const;

    QWidget* m_widget;
    QList<QPointer<QWidget>> m_children;
};
