#pragma once

// What a program that hosts controls does before it makes its QApplication: the HTML editor control
// draws with Qt WebEngine, which shares its GL contexts with the application, and that can be asked for
// only before the application object exists (a control plugin loaded later cannot). The agent, the
// tools that show one control and every test or benchmark hosting an upload window or an editor call
// it first.
#include <QCoreApplication>

namespace ControlHost {

inline void prepareApplication() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

} // namespace ControlHost
