#pragma once

// Marks the classes and functions the vistrel_ui library offers to programs and control plugins.
// Everything else in the library stays hidden; the build defines VISTREL_UI_LIBRARY inside it.
#include <QtGlobal>

#if defined(VISTREL_UI_LIBRARY)
#define VISTRELUI_EXPORT Q_DECL_EXPORT
#else
#define VISTRELUI_EXPORT Q_DECL_IMPORT
#endif
