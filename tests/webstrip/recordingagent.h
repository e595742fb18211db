#pragma once

// The agent's own bus objects, hosted in the test process under the agent's well-known name on a
// connection of their own, signed in to a local service. Grab jobs the agent hands to its main window
// are kept here instead of opening the upload window, so a test sees exactly what arrived.
#include "bus/agentautomation.h"
#include "dbus/agentbuscontract.h"
#include "localserviceprocess.h"
#include "service/serviceclient.h"
#include "service/sessionstate.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <memory>

// Keeps the grab jobs the agent hands over, as its main window would receive them (queued).
class GrabJobRecorder : public QObject {
public:
    QList<GrabJob> grabJobs;

    void listenTo(GrabRequests& grabs)
    {
        connect(
            &grabs, &GrabRequests::jobHandedOver, this, [this](const GrabJob& job) { grabJobs.append(job); },
            Qt::QueuedConnection);
    }
};

class RecordingAgent {
public:
    static constexpr const char* connectionName = "recording-agent";

    // Empty when the agent is on the bus and signed in; else why not.
    QString start(const LocalServiceProcess& service, const QString& email, const QString& password)
    {
        const ConnectionSettings connection { service.baseAddress() + QStringLiteral("services/WebCratesWS"), {}, {} };
        ServiceClient client(connection, [] { return QString(); });
        if (!client.login(email, password, {}, {}))
            return QStringLiteral("sign-in failed");
        m_session.applyRefresh(client);
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(connectionName)));
        m_automation = std::make_unique<AgentAutomation>(m_session, nullptr, *m_bus);
        window.listenTo(m_automation->grabs());
        if (!m_automation->exportObjects())
            return QStringLiteral("the automation objects could not be exported");
        if (!m_bus->registerService(AgentBusContract::serviceName))
            return QStringLiteral("the agent's bus name is taken");
        return {};
    }

    ~RecordingAgent()
    {
        if (m_bus)
            m_bus->unregisterService(AgentBusContract::serviceName);
        m_automation.reset();
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QString::fromLatin1(connectionName));
    }

    GrabJobRecorder window;

private:
    SessionState m_session;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<AgentAutomation> m_automation;
};
