#pragma once

// The popular-tags picker of an item (dialog 105 "Your Popular Tags"): the user's popular tags as a
// list with check boxes under "Tags", OK and Cancel. GUI thread only. Cancelling gives nothing.
#include <QDialog>
#include <QStringList>

class QListWidget;

class PopularTagsPicker : public QDialog {
    Q_OBJECT

public:
    PopularTagsPicker(const QString& popularTags, QWidget* parent = nullptr);

    // Modal; the ticked tags in list order, each followed by ", "; empty when cancelled.
    static QString pick(const QString& popularTags, QWidget* parent);

    QListWidget* tagList() const { return m_list; }
    // The ticked tags in list order, each followed by ", ".
    QString chosen() const;

private:
    QListWidget* m_list;
};
