#include "testcontrolplugin.h"

#include "testcontrol.h"

QStringList TestControlPlugin::progIds() const { return { QStringLiteral(TEST_CONTROL_PROGID) }; }

QWidget* TestControlPlugin::createControl(const QString& progId, QWidget* parent)
{
    return progIds().contains(progId) ? new TestControl(progId, parent) : nullptr;
}

VISTREL_CONTROL_REGISTRATION_EXPORTS
