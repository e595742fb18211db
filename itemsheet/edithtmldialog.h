#pragma once

// The "Edit HTML" dialog: the HTML editor control, made by its identifier, above "Save" and "Cancel".
// The item control keeps one hidden instance to load and save pages, and opens another for the user
// to edit a page. "Save" only raises saveClicked: the owner saves and closes. GUI thread only. When
// the editor control cannot be made, editor() is null and error() says why.
#include <QDialog>

class IQZHTMLEditor;

class EditHtmlDialog : public QDialog {
    Q_OBJECT

public:
    explicit EditHtmlDialog(QWidget* parent = nullptr);

    IQZHTMLEditor* editor() const { return m_editor; }
    QWidget* editorWidget() const { return m_editorWidget; }
    QString error() const { return m_error; }

Q_SIGNALS:
    void saveClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    IQZHTMLEditor* m_editor = nullptr;
    QWidget* m_editorWidget = nullptr;
    QString m_error;
};
