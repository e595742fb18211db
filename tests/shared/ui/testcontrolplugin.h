#pragma once

// The root object of a test control library. The library's one identifier comes from the build
// (TEST_CONTROL_PROGID), so that the same source makes two different libraries. GUI thread only.
#include "icontrolplugin.h"

#include <QObject>

class TestControlPlugin : public QObject, public IControlPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IControlPlugin_iid)
    Q_INTERFACES(IControlPlugin)

public:
    QStringList progIds() const override;
    QWidget* createControl(const QString& progId, QWidget* parent) override;
};
