/*
 * Delegates the search to XcbBrowserWindow::find, which opens its own connection.
 */
#include "xcbbrowserwindows.h"

#include "xcbbrowserwindow.h"

std::unique_ptr<BrowserWindow> XcbBrowserWindows::find(const QString& windowClass, bool titledOnly) const
{
    return XcbBrowserWindow::find(windowClass, titledOnly);
}
