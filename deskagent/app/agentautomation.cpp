/*
 * Builds the agent's automation objects over one session: a presenter, uploads that run on the
 * presenter's runner, grab requests tied to the main window, bus callers, and a bundle of these
 * services that the factory gets together with the callers and the bus. Service clients are made
 * afresh from the session's upload environment on every call, so each one carries the token
 * current at that moment.
 */
#include "agentautomation.h"

#include "agentmainwindow.h"
#include "browserlauncher.h"
#include "uploadenvironment.h"

namespace {

ServiceClient agentClient(const SessionState& session)
{
    const UploadEnvironment environment = UploadEnvironment::forAgent(session);
    return ServiceClient(environment.connection, environment.currentToken);
}

} // namespace

AgentAutomation::AgentAutomation(SessionState& session, QObject* mainWindow, const QDBusConnection& bus)
    : m_presenter(session)
    , m_uploads(
          session, [&session] { return agentClient(session); }, m_presenter.runner())
    , m_grabs(session, mainWindow)
    , m_callers(bus)
    , m_services { session, m_uploads, m_grabs, mainWindow, [&session] { return agentClient(session); },
        [](const QString& address) { return BrowserLauncher::open(address); } }
    , m_factory(m_services, m_callers, bus)
{
    // The bundle gets a pointer to this object's own service-call member, so it stays valid only
    // as long as this object lives.
    m_services.serviceCalls = &m_serviceCalls;
    // Grabs of a signed-out session wait for the sign-in the agent's window asks for.
    if (auto* window = qobject_cast<AgentMainWindow*>(mainWindow))
        m_grabs.setSignInGate([window = QPointer(window)](GrabRequests::Done done) {
            if (window)
                window->whenSignedIn(std::move(done));
            else
                done(GrabRequests::signedOutText());
        });
}
