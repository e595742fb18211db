#pragma once

// What the editor's browser tests share: the main of a program that hosts controls (CONTROL_HOST_TEST_MAIN),
// and reading the live document in the editor's own script world.
#include "controlhosttest.h"
#include "markupprofile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace MarkupDeskTest {

constexpr int loadTimeoutMs = 30000;

// The value of a script run in the editor's world of the browser's page, after every call made before.
inline QVariant evaluate(QWidget* browser, const QString& script)
{
    auto* view = qobject_cast<QWebEngineView*>(browser);
    if (!view)
        return {};
    bool done = false;
    QVariant result;
    view->page()->runJavaScript(script, MarkupProfile::editorWorld, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, loadTimeoutMs))
        qWarning("no answer from the page to %s", qPrintable(script));
    return result;
}

inline QString writeFile(const QDir& folder, const QString& name, const QByteArray& content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

} // namespace MarkupDeskTest
