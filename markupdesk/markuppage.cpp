/*
 * Sets up a page on the suite's shared profile that opens no windows and answers every script
 * dialog by refusing it, logging console messages only.
 */
#include "markuppage.h"

#include "markupprofile.h"

#include <QLoggingCategory>

// Only warnings show by default, so the debug console lines below stay hidden until this category
// is enabled.
Q_LOGGING_CATEGORY(markupPageLog, "vistrel.markupdesk.page", QtWarningMsg)

MarkupPage::MarkupPage(QObject* parent)
    : QWebEnginePage(MarkupProfile::shared(), parent)
{
    MarkupProfile::prepare(this);
}

// Returning null refuses every new window or tab the page asks for.
QWebEnginePage* MarkupPage::createWindow(WebWindowType) { return nullptr; }

void MarkupPage::javaScriptAlert(const QUrl&, const QString&) { }

// A confirm is answered as cancelled and a prompt as refused.
bool MarkupPage::javaScriptConfirm(const QUrl&, const QString&) { return false; }

bool MarkupPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) { return false; }

void MarkupPage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel, const QString& message, int line, const QString& source)
{
    qCDebug(markupPageLog) << source << line << message;
}
