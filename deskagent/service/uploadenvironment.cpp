#include "uploadenvironment.h"

#include "agentsettings.h"
#include "sessionstate.h"

UploadEnvironment UploadEnvironment::forAgent(const SessionState& session)
{
    AgentSettings& settings = AgentSettings::instance();
    const ConnectionSettings connection = ConnectionSettings::fromAgentSettings(settings);
    return { connection,
        { settings.serviceBaseAddress() + QStringLiteral("upload/"), connection.proxyServer, connection.proxyPort },
        [&session] { return session.token(); }, UploadRetryPolicy(), settings.cacheFolder() };
}
