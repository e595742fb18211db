#pragma once

// The picker grabs (files, photos, videos): the tip for the kind unless the user turned it off, then
// the open-file dialog with several files allowed. Windows are children of the given parent, modal
// without a nested event loop; the picker deletes itself once it reported. GUI thread.
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

class FilePicker : public QObject {
    Q_OBJECT

public:
    enum class Kind { Files, Photos, Videos };

    // What a kind shows: the tip's texts and key, the dialog's title, filter and first folder.
    struct Choice {
        int tipTitle; // AgentStrings numbers
        int tipText;
        QString tipKey;
        QString dialogTitle;
        QString filter;
        bool startInPictures;
    };
    static Choice choice(Kind kind);

    FilePicker(Kind kind, QWidget* parent);

    // Shows the tip, then the dialog.
    void start();
    // The open dialog; null before and after it shows.
    QFileDialog* dialog() const { return m_dialog.data(); }

Q_SIGNALS:
    // The files chosen, in the dialog's order; empty when the dialog was cancelled.
    void finished(const QStringList& paths);

private:
    void openDialog();

    Kind m_kind;
    QWidget* m_parent;
    QPointer<QFileDialog> m_dialog;
};
