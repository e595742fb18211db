#pragma once

// The root object of the markupdesk control library: the HTML editor ("QZHTMLEditor.1"), its editing
// surface ("DezirorHTMLView.1") and the surface's host answers ("DezirorHTMLViewUIHandler.1"), each also
// entered without the version. Its metadata (markupdesk.json) tells hosts that the controls need Qt
// WebEngine. GUI thread only.
#include "ui/icontrolplugin.h"

#include <QObject>

class MarkupDeskPlugin : public QObject, public IControlPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IControlPlugin_iid FILE "markupdesk.json")
    Q_INTERFACES(IControlPlugin)

public:
    QWidget* createControl(const QString& progId, QWidget* parent) override;
};
