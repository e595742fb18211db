#pragma once

// The root object of the postpanel control library: it makes the upload list control
// ("postpanel.ShareUI.1", also entered without the version). GUI thread only.
#include "icontrolplugin.h"

#include <QObject>

class PostPanelPlugin : public QObject, public IControlPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IControlPlugin_iid)
    Q_INTERFACES(IControlPlugin)

public:
    static const QString shareUiProgId;

    QStringList progIds() const override;
    QWidget* createControl(const QString& progId, QWidget* parent) override;
};
