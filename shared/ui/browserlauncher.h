#pragma once

#include "desktopentry/desktopentry.h"
#include "facilities/browserwindows.h"
#include "ui/knownbrowser.h"
#include "vistrel_ui_export.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

// Opens pages in the user's default browser the way that browser takes them best: its own command
// line hands the page to a running instance, other browsers get the page through the desktop's
// opener (xdg-open). Never waits for the browser; the window is brought forward afterwards from the
// event loop of the thread that owns the launcher. Use it on the thread that owns the caller's windows.
class VISTREL_UI_EXPORT BrowserLauncher : public QObject {
    Q_OBJECT

public:
    // Determines the default browser and takes a copy of its row; browsers not in the table use the
    // first row. The default browser's command becomes the start command. Browser windows are found
    // through `windows`, the X display's by default.
    explicit BrowserLauncher(
        std::shared_ptr<const BrowserWindows> windows = desktopWindows(), QObject* parent = nullptr);

    static std::shared_ptr<const BrowserWindows> desktopWindows();

    // Opens the page with the process's one launcher, created on first use. True when a browser or
    // the desktop's opener was started; false for an empty address or when nothing could start.
    static bool open(const QString& address);

    // Addresses without a scheme are local paths and go out as file addresses.
    bool openPage(const QString& address);
    void placeWindow(int x, int y, int width, int height);
    void placeWindowAtStoredRect();
    std::unique_ptr<BrowserWindow> findWindow() const;
    // Runs the start command, or opens "about:blank" when there is none.
    bool startBrowser();

    const KnownBrowser& browser() const { return m_browser; }
    void setPlacing(bool placeWindow, bool furtherFlag);
    void setWindowRect(const QRect& rect) { m_browser.windowRect = rect; }

private:
    static std::optional<QString> defaultBrowserId();
    static QStringList programNames(const QStringList& command);
    static QString pageAddress(const QString& address);

    bool openPageByAutomation(const QString& page);
    bool openPageByRemoteCommand(const QString& page);
    bool shellOpen(const QString& page);
    void place(BrowserWindow& window, const QRect& rect) const;
    void waitForBrowser();
    void lookForBrowser();

    std::shared_ptr<const BrowserWindows> m_windows;
    KnownBrowser m_browser;
    std::optional<DesktopEntry> m_openCommand;
    QTimer m_waitTimer;
    QDeadlineTimer m_waitDeadline;
};
