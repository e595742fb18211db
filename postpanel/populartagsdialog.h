#pragma once

// The upload list's popular-tags picker (dialog 112 "Your Popular Tags"): the user's popular tags in
// a list with check boxes under "Select from your most popular tags", a box for new tags under "Or,
// add new tags", OK and Cancel. GUI thread only; modal. Cancelling gives nothing.
#include <QDialog>

class QLineEdit;
class QTreeWidget;

class PopularTagsDialog : public QDialog {
    Q_OBJECT

public:
    PopularTagsDialog(const QString& popularTags, QWidget* parent = nullptr);

    // Modal; the typed tags, then ", " and the ticked tags sorted and joined by ", "; empty when
    // cancelled or nothing was chosen.
    static QString pick(const QString& popularTags, QWidget* parent = nullptr);

    QTreeWidget* tagList() const { return m_list; }
    QLineEdit* newTagsBox() const { return m_newTags; }
    QString chosen() const;

private:
    QTreeWidget* m_list;
    QLineEdit* m_newTags;
};
