#pragma once

// The root object of a test control library. The library's one identifier comes from the build: its
// metadata file (testcontrol.json, written per library) and TEST_CONTROL_PROGID, so that the same
// source makes two different libraries. GUI thread only.
#include "ui/icontrolplugin.h"

#include <QObject>

class TestControlPlugin : public QObject, public IControlPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IControlPlugin_iid FILE "testcontrol.json")
    Q_INTERFACES(IControlPlugin)

public:
    QWidget* createControl(const QString& progId, QWidget* parent) override;
};
