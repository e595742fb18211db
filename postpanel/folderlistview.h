#pragma once

// The folder list of the upload list (control 260): one row per folder of a FolderCollection with
// its picture, name and sharing text, single selection, sorted by a click on a column header
// ("Folder" ascending by name, "Shared With" descending by sharing text, both ignoring case).
// GUI thread only; owned by its parent. It reads the collection it is given and never changes it.
#include <QTreeWidget>

class FolderCollection;
struct FolderRecord;

class FolderListView : public QTreeWidget {
    Q_OBJECT

public:
    enum Column : int { FolderColumn = 0, SharedWithColumn = 1 };
    static constexpr int columnWidth = 180;

    explicit FolderListView(QWidget* parent = nullptr);

    // Replaces the rows with one per folder, sorts by name and selects the first.
    void showFolders(const FolderCollection& folders);
    // Adds a row at the end for folder `index` of the collection (no re-sorting).
    void appendRow(qsizetype index, const FolderRecord& folder);
    // Rewrites the row of folder `index`.
    void rewriteRow(qsizetype index, const FolderRecord& folder);
    // The collection index of the selected folder, or -1.
    qsizetype selectedIndex() const;
    // Selects and focuses the row of folder `index` and scrolls it into view.
    void selectIndex(qsizetype index);
    void sortBy(int column);
    void setColumnWidths();

Q_SIGNALS:
    void selectedFolderChanged();
    void folderActivated();

private:
    QTreeWidgetItem* rowOf(qsizetype index) const;
    static void fillRow(QTreeWidgetItem& row, qsizetype index, const FolderRecord& folder);
};
