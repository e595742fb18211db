/*
 * Makes a test control only for the build's TEST_CONTROL_PROGID and returns null for any other
 * identifier.
 */
#include "testcontrolplugin.h"

#include "testcontrol.h"

QWidget* TestControlPlugin::createControl(const QString& progId, QWidget* parent)
{
    return progId == QStringLiteral(TEST_CONTROL_PROGID) ? new TestControl(progId, parent) : nullptr;
}

VISTREL_CONTROL_REGISTRATION_EXPORTS
