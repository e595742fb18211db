/*
 * Builds the test control and reports the address of this process's AgentSettings instance.
 */
#include "testcontrol.h"

#include "core/agentsettings.h"

TestControl::TestControl(const QString& progId, QWidget* parent)
    : QWidget(parent)
    , m_progId(progId)
{
}

const void* TestControl::agentSettingsAddress() const { return &AgentSettings::instance(); }
