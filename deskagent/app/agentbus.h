#pragma once

#include <QDBusConnection>
#include <QObject>

// The agent on the session bus. The agent that owns the well-known name is the one that runs; a
// second start finds it taken and asks the owner, through /Agent, to show itself. The agent leaves
// when any program of the user sends QZ_CloseGateway.
class AgentBus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "deskagent.Agent")

public:
    explicit AgentBus(const QDBusConnection& connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    static QString serviceName(); // "deskagent.PollingClient"
    static QString objectPath(); // "/Agent"
    static QString interfaceName(); // "deskagent.Agent"

    bool isConnected() const { return m_connection.isConnected(); }
    // Exports /Agent and watches the bus, then takes the name unless another agent holds it.
    bool claim();
    // Asks the agent holding the name to show its window; true when it answered.
    bool askOwnerToShow();

public Q_SLOTS:
    // Called by a second start with "-show".
    Q_SCRIPTABLE void Show();

Q_SIGNALS:
    void showRequested();
    void closeRequested();
    // The session bus went away: the desktop session is over.
    void busLost();

private Q_SLOTS:
    void onCloseGateway();
    void onDisconnected();

private:
    QDBusConnection m_connection;
};
