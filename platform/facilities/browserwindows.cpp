/*
 * Gives the two browser window interfaces their out-of-line virtual destructors.
 */
#include "facilities/browserwindows.h"

BrowserWindow::~BrowserWindow() = default;
BrowserWindows::~BrowserWindows() = default;
