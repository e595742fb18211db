/*
 * Out-of-line destructors for both browser window interfaces.
 */
#include "browserwindows.h"

BrowserWindow::~BrowserWindow() = default;
BrowserWindows::~BrowserWindows() = default;
