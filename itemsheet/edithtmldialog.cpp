/*
 * Builds the "Edit HTML" dialog from a fixed template of three children: the editor control made
 * through ControlFactory, and the Save and Cancel buttons. The constructor sets each child at its
 * template rectangle and sizes the dialog to what DialogTemplate::place returns. Each later resize
 * applies dialogRules() through a WidgetLayoutWindow, so the editor follows the dialog's size
 * while the buttons keep to the bottom right corner.
 */
#include "edithtmldialog.h"

#include "controls/controlprogids.h"
#include "controls/iqzhtmleditor.h"
#include "core/layoutengine.h"
#include "itemsheetids.h"
#include "itemsheetstrings.h"
#include "ui/controlfactory.h"
#include "ui/controlid.h"
#include "ui/dialogtemplate.h"
#include "ui/widgetlayoutwindow.h"

#include <QPushButton>
#include <QResizeEvent>

namespace Id = ItemSheetIds;
using S = ItemSheetStrings;
using Layout::Bottom;
using Layout::Left;
using Layout::Right;
using Layout::Top;

namespace {

// P stands for the dialog itself wherever a rule anchors a child to its parent's edge.
constexpr int P = Layout::ParentId;

// Rectangles in the units of templateSize: the editor fills the top 400 x 260, and the two buttons
// sit in one row below it, 56 units apart.
const DialogTemplate::Child dialogTemplate[] = {
    { Id::EditHtml::Editor, { 0, 0, 400, 260 } },
    { Id::OkButton, { 288, 264, 50, 14 } },
    { Id::CancelButton, { 344, 264, 50, 14 } },
};
constexpr QSize templateSize(400, 281);

// Cancel is placed first, 3 units in from the bottom right. OK follows it, 3 units to its left,
// and then the editor's bottom is stretched to 3 units above OK. Each call returns a new vector.
std::vector<LayoutRule> dialogRules()
{
    constexpr int editor = Id::EditHtml::Editor;
    return {
        LayoutRule::move(editor, Top, P, Top, 0),
        LayoutRule::move(editor, Left, P, Left, 0),
        LayoutRule::stretch(editor, Right, P, Right, 0),
        LayoutRule::move(Id::CancelButton, Bottom, P, Bottom, -3),
        LayoutRule::move(Id::CancelButton, Right, P, Right, -3),
        LayoutRule::move(Id::OkButton, Bottom, Id::CancelButton, Bottom, 0),
        LayoutRule::move(Id::OkButton, Right, Id::CancelButton, Left, -3),
        LayoutRule::stretch(editor, Bottom, Id::OkButton, Top, -3),
        LayoutRule::end(),
    };
}

}

EditHtmlDialog::EditHtmlDialog(QWidget* parent)
    : QDialog(parent)
{
    ControlId::tag(this, Id::Dialog::EditHtml);
    setWindowTitle(S::text(S::EditHtmlCaption));
    // The factory result carries the control, its widget and an error text, and any of them may be
    // empty. Without a widget, the editor is left out of the children, so only the two buttons are
    // placed.
    const auto created = ControlFactory::create<IQZHTMLEditor>(ControlProgId::qzHtmlEditor(), this);
    m_editor = created.control;
    m_editorWidget = created.widget;
    m_error = created.error;
    auto* save = new QPushButton(S::text(S::Save), this);
    auto* cancel = new QPushButton(S::text(S::Cancel), this);
    // As the default button, Save also answers the Enter key.
    save->setDefault(true);
    QHash<int, QWidget*> children { { Id::OkButton, save }, { Id::CancelButton, cancel } };
    if (m_editorWidget)
        children.insert(Id::EditHtml::Editor, m_editorWidget);
    resize(DialogTemplate::place(*this, dialogTemplate, children, templateSize));
    // Save only emits saveClicked and leaves the dialog open; Cancel rejects it.
    connect(save, &QPushButton::clicked, this, &EditHtmlDialog::saveClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EditHtmlDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Nothing is laid out for an empty size or when there is no editor widget. The rule table
    // names the editor, so without it the buttons stay where the template put them.
    if (event->size().isEmpty() || !m_editorWidget)
        return;
    std::vector<LayoutRule> rules = dialogRules();
    WidgetLayoutWindow window(this);
    applyLayout(window, rules);
}
