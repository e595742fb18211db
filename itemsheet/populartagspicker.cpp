/*
 * Builds the modal popular-tags dialog. The tag string is split into a list of check boxes, OK
 * accepts and Cancel rejects, and `pick` returns the ticked tags with trailing separators, or an
 * empty string on any rejection.
 */
#include "populartagspicker.h"

#include "core/tagsuggestion.h"
#include "itemsheetids.h"
#include "itemsheetstrings.h"
#include "ui/controlid.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ItemSheetIds;

PopularTagsPicker::PopularTagsPicker(const QString& popularTags, QWidget* parent)
    : QDialog(parent)
    , m_list(ControlId::tag(new QListWidget(this), PopularTags::TagList))
{
    ControlId::tag(this, Dialog::PopularTags);
    setWindowTitle(ItemSheetStrings::text(ItemSheetStrings::PopularTagsCaption));
    // Each tag that TagSuggestion::tagsOf gives becomes one row, unticked at first, in the order
    // given.
    for (const QString& tag : TagSuggestion::tagsOf(popularTags)) {
        auto* item = new QListWidgetItem(tag, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* buttons = new QDialogButtonBox(this);
    // ControlId::tag returns the widget it tags, so the buttons are created and tagged in one
    // expression.
    ControlId::tag(
        buttons->addButton(ItemSheetStrings::text(ItemSheetStrings::Ok), QDialogButtonBox::AcceptRole), OkButton);
    ControlId::tag(buttons->addButton(ItemSheetStrings::text(ItemSheetStrings::Cancel), QDialogButtonBox::RejectRole),
        CancelButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ControlId::tag(
        new QLabel(ItemSheetStrings::text(ItemSheetStrings::PickerTagsCaption), this), PopularTags::TagsCaption));
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

QString PopularTagsPicker::pick(const QString& popularTags, QWidget* parent)
{
    PopularTagsPicker picker(popularTags, parent);
    // The picker lives on the stack, so `chosen` is read before it is destroyed; closing the
    // window counts as a rejection and gives an empty string.
    return picker.exec() == QDialog::Accepted ? picker.chosen() : QString();
}

QString PopularTagsPicker::chosen() const
{
    QString result;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        if (item->checkState() == Qt::Checked)
            result += item->text() + QStringLiteral(", ");
    }
    return result;
}
