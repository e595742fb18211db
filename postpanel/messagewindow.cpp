/*
 * Shows a message, such as an error the agent reports, in a read-only text box under a caption,
 * with one Close button.
 */
#include "messagewindow.h"

#include "postpanelids.h"
#include "postpanelstrings.h"
#include "ui/controlid.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PostPanelIds;
using S = PostPanelStrings;

MessageWindow::MessageWindow(const QString& message, QWidget* parent)
    : QDialog(parent)
{
    ControlId::tag(this, Dialog::Message);
    setWindowTitle(S::text(S::MessageCaption));
    auto* text = ControlId::tag(new QPlainTextEdit(message, this), Message::TextBox);
    // Read-only, so the user can select the text but not change it.
    text->setReadOnly(true);
    auto* close = ControlId::tag(new QPushButton(S::text(S::Close), this), CancelButton);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ControlId::tag(new QLabel(S::text(S::MessageLabel), this), Message::Caption));
    layout->addWidget(text);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void MessageWindow::showMessage(const QString& message, QWidget* parent)
{
    // Without a parent the dialog sits on the active window. exec blocks until Close, and the
    // window lives on the stack.
    MessageWindow window(message, parent ? parent : QApplication::activeWindow());
    window.exec();
}
