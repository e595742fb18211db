#pragma once

// The programmatic identifiers of the controls, each with its version suffix; the classes file enters
// the form without the suffix as well (ComponentRegistry::versionIndependent). A control library
// declares the same identifiers in its plugin metadata.
#include <QString>

namespace ControlProgId {
inline QString shareUi() { return QStringLiteral("postpanel.ShareUI.1"); }
inline QString shareFileUi() { return QStringLiteral("itemsheet.ShareFileUI.1"); }
inline QString qzHtmlEditor() { return QStringLiteral("QZHTMLEditor.1"); }
inline QString dezirorHtmlView() { return QStringLiteral("DezirorHTMLView.1"); }
inline QString dezirorHtmlViewUiHandler() { return QStringLiteral("DezirorHTMLViewUIHandler.1"); }
}
