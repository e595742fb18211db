/*
 * Builds the popular-tags picker and turns the user's choice into one tag string. The constructor
 * splits the agent's popular-tag text with TagSuggestion::tagsOf and gives each tag an unticked
 * checkbox row. It also adds a free-text box and OK/Cancel, each tagged with its resource number.
 * pick runs the dialog modally and calls chosen only after OK. chosen puts the typed text before
 * the ticked tags.
 */
#include "populartagsdialog.h"

#include "core/tagsuggestion.h"
#include "core/uniquetextlist.h"
#include "postpanelids.h"
#include "postpanelstrings.h"
#include "ui/controlid.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace PostPanelIds;
using S = PostPanelStrings;

// The list and the box are tagged with their resource numbers as they are created, so the member
// pointers are set before the body runs.
PopularTagsDialog::PopularTagsDialog(const QString& popularTags, QWidget* parent)
    : QDialog(parent)
    , m_list(ControlId::tag(new QTreeWidget(this), PopularTags::TagList))
    , m_newTags(ControlId::tag(new QLineEdit(this), PopularTags::NewTagsBox))
{
    ControlId::tag(this, Dialog::PopularTags);
    setWindowTitle(S::text(S::PopularTagsCaption));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({ S::text(S::ColumnTag) });
    // Each tag returned by tagsOf gets one row; an empty popular-tags string gives an empty list.
    for (const QString& tag : TagSuggestion::tagsOf(popularTags)) {
        auto* item = new QTreeWidgetItem(m_list, { tag });
        // Rows get a checkbox, start unticked, and are read back by chosen through checkState of
        // column 0.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(this);
    // The buttons carry the shared OK/Cancel resource numbers, so they can be found in the same
    // way as in the other dialogs.
    ControlId::tag(buttons->addButton(S::text(S::Ok), QDialogButtonBox::AcceptRole), OkButton);
    ControlId::tag(buttons->addButton(S::text(S::Cancel), QDialogButtonBox::RejectRole), CancelButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ControlId::tag(new QLabel(S::text(S::SelectPopularTags), this), PopularTags::ListCaption));
    layout->addWidget(m_list);
    layout->addWidget(ControlId::tag(new QLabel(S::text(S::AddNewTags), this), PopularTags::NewTagsCaption));
    layout->addWidget(m_newTags);
    layout->addWidget(buttons);
}

QString PopularTagsDialog::pick(const QString& popularTags, QWidget* parent)
{
    PopularTagsDialog dialog(popularTags, parent);
    // Cancel or a closed window gives an empty string, and ShareUI::ShowTagEverything then changes
    // no item.
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : QString();
}

QString PopularTagsDialog::chosen() const
{
    // Ticked tags are gathered through UniqueTextList before they are joined, rather than in row
    // order.
    UniqueTextList ticked(true);
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked)
            ticked.add(item->text(0));
    }
    // The typed text comes first, unchanged; for example, typed "beach" and ticked "sun" and "sea"
    // give "beach, " followed by the list's join of the two ticked tags.
    QString result = m_newTags->text();
    if (!result.isEmpty())
        result += QStringLiteral(", ");
    return result + ticked.joined(QStringLiteral(", "));
}
