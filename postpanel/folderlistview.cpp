/*
 * Shows a FolderCollection as rows of picture, name and sharing text. Each row stores its
 * collection index, so selection, lookup and rewriting go by that index whatever the sort order.
 * Sorting happens only in showFolders and on header clicks, never on its own, so rows added later
 * stay at the end until the next sort.
 */
#include "folderlistview.h"

#include "foldercollection.h"
#include "panelicons.h"
#include "postpanelids.h"
#include "postpanelstrings.h"
#include "ui/controlid.h"

#include <QHeaderView>

using S = PostPanelStrings;

namespace {

// The data role that holds a row's collection index. Sorting moves rows, so their position no
// longer matches the index.
constexpr int indexRole = Qt::UserRole;

// A row compares its texts ignoring case, as the list's sorting does.
class FolderRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override
    {
        // A row outside a tree compares by column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

int iconResource(FolderCollection::RowImage image)
{
    using namespace PostPanelIds::Icon;
    // Indexed by RowImage, so this order must follow the enum: Private 0, Group 1, Others 2, World
    // 3.
    static const int resources[] = { PrivateFolder, GroupFolder, OthersFolder, WorldFolder };
    return resources[image];
}

}

FolderListView::FolderListView(QWidget* parent)
    : QTreeWidget(parent)
{
    ControlId::tag(this, PostPanelIds::Control::FolderList);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setHeaderLabels({ S::text(S::ColumnFolder), S::text(S::ColumnSharedWith) });
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    setColumnWidths();
    connect(header(), &QHeaderView::sectionClicked, this, &FolderListView::sortBy);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &FolderListView::selectedFolderChanged);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { Q_EMIT folderActivated(); });
}

void FolderListView::setColumnWidths()
{
    setColumnWidth(FolderColumn, columnWidth);
    setColumnWidth(SharedWithColumn, columnWidth);
}

void FolderListView::showFolders(const FolderCollection& folders)
{
    // Blocks the selection signals while rows are cleared and added. A single
    // selectedFolderChanged is sent at the end, even when the list is empty.
    QSignalBlocker blocker(this);
    clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(folders.size());
    for (qsizetype index = 0; index < folders.size(); ++index) {
        auto* row = new FolderRow;
        fillRow(*row, index, folders[index]);
        rows.append(row);
    }
    addTopLevelItems(rows);
    setColumnWidths();
    sortItems(FolderColumn, Qt::AscendingOrder);
    if (topLevelItemCount() > 0) {
        setCurrentItem(topLevelItem(0));
        scrollToItem(topLevelItem(0));
    }
    blocker.unblock();
    Q_EMIT selectedFolderChanged();
}

void FolderListView::appendRow(qsizetype index, const FolderRecord& folder)
{
    auto* row = new FolderRow;
    fillRow(*row, index, folder);
    // Sorting is not switched on for the view, so the row stays last.
    addTopLevelItem(row);
}

void FolderListView::rewriteRow(qsizetype index, const FolderRecord& folder)
{
    if (QTreeWidgetItem* row = rowOf(index))
        fillRow(*row, index, folder);
}

qsizetype FolderListView::selectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // With single selection the first selected row is the only one.
    return selected.isEmpty() ? -1 : selected.first()->data(FolderColumn, indexRole).toLongLong();
}

void FolderListView::selectIndex(qsizetype index)
{
    if (QTreeWidgetItem* row = rowOf(index)) {
        setCurrentItem(row);
        row->setSelected(true);
        scrollToItem(row);
    }
}

void FolderListView::sortBy(int column)
{
    // The selection is remembered by collection index and found again after the rows move.
    const qsizetype selected = selectedIndex();
    // Folder sorts A to Z and Shared With Z to A, both through FolderRow's case-insensitive
    // compare.
    sortItems(column, column == FolderColumn ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (selected >= 0)
        selectIndex(selected);
    Q_EMIT selectedFolderChanged();
}

QTreeWidgetItem* FolderListView::rowOf(qsizetype index) const
{
    // A linear search through the rows, because their order says nothing about the index.
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (topLevelItem(row)->data(FolderColumn, indexRole).toLongLong() == index)
            return topLevelItem(row);
    }
    return nullptr;
}

void FolderListView::fillRow(QTreeWidgetItem& row, qsizetype index, const FolderRecord& folder)
{
    row.setText(FolderColumn, folder.name);
    row.setIcon(FolderColumn, PanelIcons::icon(iconResource(FolderCollection::rowImage(folder))));
    row.setText(SharedWithColumn, FolderCollection::sharingText(folder));
    row.setData(FolderColumn, indexRole, qlonglong(index));
}
