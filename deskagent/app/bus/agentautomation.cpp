/*
 * Builds the objects that serve the agent's automation clients and wires them together: the upload
 * presenter and job table, the grab requests, the caller check, the shared services bundle and the
 * factory that exports it on the bus. Each service client is made on demand from the session as it
 * is at that moment, so a later token or connection change reaches the next call. The constructor
 * also installs the in-process port that the hosted controls use, and the destructor removes it,
 * so that port factory never outlives this object.
 */
#include "bus/agentautomation.h"

#include "bus/hostedagentport.h"
#include "commands/grabcommands.h"
#include "service/sessioncontroller.h"
#include "service/uploadenvironment.h"
#include "ui/browserlauncher.h"

namespace {

// Made fresh for each call from the session's current upload environment, so the connection and
// token are the ones in force when the call runs, not when the agent started.
ServiceClient agentClient(const SessionState& session)
{
    const UploadEnvironment environment = UploadEnvironment::forAgent(session);
    return ServiceClient(environment.connection, environment.currentToken);
}

} // namespace

// Members are built in declaration order, which this list follows: the services bundle takes the
// upload table and grabs, and the factory takes the bundle, so each must exist first. Both lambdas
// hold the session by reference, so the session must outlive this object.
AgentAutomation::AgentAutomation(SessionState& session, SessionController* controller, const QDBusConnection& bus)
    : m_presenter(session)
    , m_uploads(
          session, [&session] { return agentClient(session); }, m_presenter.runner())
    , m_grabs(session)
    , m_callers(bus)
    , m_services { session, m_uploads, m_grabs, [&session] { return agentClient(session); },
        [](const QString& address) { return BrowserLauncher::open(address); } }
    , m_factory(m_services, m_callers, bus)
{
    // Because m_serviceCalls is declared before the bundle and the factory, it is destroyed after
    // them, which lets it wait for the service calls still running.
    m_services.serviceCalls = &m_serviceCalls;
    if (controller) {
        // Grabs of a signed-out session wait for the sign-in the controller asks for; the clients'
        // requests reach it after their calls have been answered.
        m_grabs.setSignInGate([controller = QPointer(controller)](GrabRequests::Done done) {
            // The controller is held by QPointer: if it is gone when a grab needs sign-in, the
            // grab is finished at once with the signed-out text.
            if (controller)
                controller->whenSignedIn(std::move(done));
            else
                done(GrabRequests::signedOutText());
        });
        QObject::connect(&m_grabs, &GrabRequests::signInRequested, controller, &SessionController::requestSignIn,
            Qt::QueuedConnection);
        QObject::connect(&m_grabs, &GrabRequests::signOutRequested, controller, &SessionController::requestSignOut,
            Qt::QueuedConnection);
    }
    // The controls this process hosts reach these objects directly.
    AgentPort::setInProcess([this] { return std::make_unique<HostedAgentPort>(m_services); });
}

// Clears the in-process factory, whose lambda captures this object.
AgentAutomation::~AgentAutomation() { AgentPort::setInProcess({}); }

void AgentAutomation::setGrabCommands(GrabCommands* commands)
{
    // A null pointer clears the commands; jobs handed over then reach no GrabCommands. Handed-over
    // jobs run on a later turn of the event loop.
    m_services.grabCommands = commands;
    if (commands)
        QObject::connect(&m_grabs, &GrabRequests::jobHandedOver, commands, &GrabCommands::runJob, Qt::QueuedConnection);
}
