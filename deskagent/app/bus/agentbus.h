#pragma once

#include "bus/buscallercheck.h"
#include "bus/checkedbusobject.h"

#include <QDBusConnection>
#include <QObject>

// The agent on the session bus. The agent that owns the well-known name is the one that runs; a
// second start finds it taken and asks the owner, through /Agent, to show itself (only callers of the
// agent's own user are served there). The agent leaves when any program sends the close signal: a
// signal carries no sender credentials, and its one-shot senders are gone before they could be asked.
class AgentBus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "deskagent.Agent")
    Q_CLASSINFO("D-Bus Introspection",
        "  <interface name=\"deskagent.Agent\">\n"
        "    <method name=\"Show\"/>\n"
        "  </interface>\n")

public:
    explicit AgentBus(const QDBusConnection& connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    static QString serviceName(); // the contract's well-known name
    static QString objectPath(); // the contract's agent path
    static QString interfaceName(); // the contract's agent interface

    bool isConnected() const { return m_connection.isConnected(); }
    // Whether another agent holds the name already; claim() still decides a race.
    bool isClaimedElsewhere() const;
    // Exports /Agent and watches the bus, then takes the name unless another agent holds it.
    bool claim();
    // Asks the agent holding the name to show its window; true when it answered.
    bool askOwnerToShow();

public Q_SLOTS:
    // Called by a second start with "-show".
    void Show();

Q_SIGNALS:
    void showRequested();
    void closeRequested();
    // The session bus went away: the desktop session is over.
    void busLost();

private Q_SLOTS:
    void onCloseSignal();
    void onDisconnected();

private:
    QDBusConnection m_connection;
    BusCallerCheck m_callers;
    CheckedBusObject m_exported;
};
