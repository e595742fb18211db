#pragma once

#include "bus/backgroundtasks.h"
#include "bus/buscallercheck.h"
#include "bus/pollingclient.h"
#include "bus/pollingclientfactory.h"
#include "commands/uploadjobpresenter.h"
#include "service/grabrequests.h"
#include "service/uploadjobtable.h"

#include <QDBusConnection>

class GrabCommands;
class SessionController;
class SessionState;

// What other programs reach on the bus: the factory and its instances, and the upload and grab
// jobs they share; and, for the controls the agent hosts, the same objects called directly (the
// process's AgentPort while this object lives). Made before the agent claims its bus name, so that a
// client that started the agent by calling it finds everything in place. The session controller,
// when given, takes the clients' sign-in and sign-out requests and is the grabs' sign-in gate.
class AgentAutomation {
public:
    AgentAutomation(SessionState& session, SessionController* controller,
        const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~AgentAutomation();
    AgentAutomation(const AgentAutomation&) = delete;
    AgentAutomation& operator=(const AgentAutomation&) = delete;

    bool exportObjects() { return m_factory.exportObject(); }
    PollingClientFactory& factory() { return m_factory; }
    UploadJobPresenter& presenter() { return m_presenter; }
    // The grabs of the bus clients; their jobs are handed over by GrabRequests::jobHandedOver.
    GrabRequests& grabs() { return m_grabs; }
    void setPageOpener(std::function<bool(const QString&)> opener) { m_services.openPage = std::move(opener); }
    // The grabs that show windows or start tools (the main window's), which also open the windows of
    // the handed-over jobs; without them those grabs fail.
    void setGrabCommands(GrabCommands* commands);
    // Without a display: the calls that would open a window fail (see PollingClient::Services).
    void setHeadless(std::function<bool(bool allowAutoSignIn)> needsSignInDialog)
    {
        m_services.headlessNeedsSignInDialog = std::move(needsSignInDialog);
    }

private:
    UploadJobPresenter m_presenter;
    UploadJobTable m_uploads;
    GrabRequests m_grabs;
    BusCallerCheck m_callers;
    BackgroundTasks m_serviceCalls; // after the factory is gone, waits for the calls still running
    PollingClient::Services m_services;
    PollingClientFactory m_factory;
};
