#pragma once

// The window that shows a failure reported by the agent (dialog 110 "Vistrel Message"): the label
// "Message from Vistrel service", the message read-only in a multi-line box, and "Close". GUI thread
// only; modal, owned by the active window.
#include <QDialog>

class MessageWindow : public QDialog {
    Q_OBJECT

public:
    explicit MessageWindow(const QString& message, QWidget* parent = nullptr);

    // Shows the message and returns when the user closes the window.
    static void showMessage(const QString& message, QWidget* parent = nullptr);
};
