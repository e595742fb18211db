#include "dbus/agentport.h"

#include "dbus/agentconnection.h"

namespace {

// The agent's own port factory, when this process is the agent. One per process: the layer is a
// shared library, so the agent and the controls it loads see the same one.
AgentPort::Factory& inProcessFactory()
{
    static AgentPort::Factory factory;
    return factory;
}

} // namespace

AgentPort::~AgentPort() = default;

std::unique_ptr<AgentPort> AgentPort::open()
{
    if (const Factory& factory = inProcessFactory())
        return factory();
    return std::make_unique<AgentConnection>();
}

void AgentPort::setInProcess(Factory factory) { inProcessFactory() = std::move(factory); }
