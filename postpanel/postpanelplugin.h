#pragma once

// The root object of the postpanel control library: it makes the upload list control
// ("postpanel.ShareUI.1", also entered without the version; see postpanel.json). GUI thread only.
#include "ui/icontrolplugin.h"

#include <QObject>

class PostPanelPlugin : public QObject, public IControlPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IControlPlugin_iid FILE "postpanel.json")
    Q_INTERFACES(IControlPlugin)

public:
    QWidget* createControl(const QString& progId, QWidget* parent) override;
};
