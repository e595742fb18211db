#pragma once

// The editor's browser page: the suite's profile and settings, and a page that opens no windows and
// shows no dialogs of its own (its scripts are off; this holds should one slip through).
#include <QWebEnginePage>

class MarkupPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit MarkupPage(QObject* parent = nullptr);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(
        const QUrl& securityOrigin, const QString& message, const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int line, const QString& source) override;
};
