/*
 * Chunks go to the service base address plus "upload/" through the connection's proxy; the token
 * is read from the session, held by reference, so it must outlive the result.
 */
#include "service/uploadenvironment.h"

#include "core/agentsettings.h"
#include "service/sessionstate.h"

UploadEnvironment UploadEnvironment::forAgent(const SessionState& session)
{
    AgentSettings& settings = AgentSettings::instance();
    const ConnectionSettings connection = ConnectionSettings::fromAgentSettings(settings);
    return { connection,
        { settings.serviceBaseAddress() + QStringLiteral("upload/"), connection.proxyServer, connection.proxyPort },
        [&session] { return session.token(); }, UploadRetryPolicy(), settings.cacheFolder() };
}
