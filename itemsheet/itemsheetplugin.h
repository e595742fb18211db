#pragma once

// The root object of the itemsheet control library: it makes the item details control
// ("itemsheet.ShareFileUI.1", also entered without the version; see itemsheet.json). GUI thread only.
#include "ui/icontrolplugin.h"

#include <QObject>

class ItemSheetPlugin : public QObject, public IControlPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IControlPlugin_iid FILE "itemsheet.json")
    Q_INTERFACES(IControlPlugin)

public:
    QWidget* createControl(const QString& progId, QWidget* parent) override;
};
