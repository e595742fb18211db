/*
 * Builds connection settings from the agent's settings, with the time limit left at its default.
 */
#include "service/connectionsettings.h"

#include "core/agentsettings.h"

ConnectionSettings ConnectionSettings::fromAgentSettings(AgentSettings& settings)
{
    const auto proxy = settings.proxy();
    return { settings.endPointUrl(), proxy.host, proxy.port };
}
