#pragma once

#include "bus/checkedbusobject.h"
#include "bus/pollingclient.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>

#include <map>
#include <memory>

class BusCallerCheck;

// The agent's factory object on the bus: each CreateInstance makes a PollingClient object of its
// own, which lives until its client releases it or leaves the bus. Also the sender of NewData.
// The factory and every instance are put on the bus behind the caller check, which must outlive it.
class PollingClientFactory : public QObject {
    Q_OBJECT

public:
    PollingClientFactory(PollingClient::Services& services, BusCallerCheck& callers, const QDBusConnection& bus,
        QObject* parent = nullptr);
    ~PollingClientFactory() override;

    static QString objectPath(); // the contract's factory path

    // Puts the factory on the bus; instances follow as they are made.
    bool exportObject();
    int instanceCount() const { return int(m_instances.size()); }

    QDBusObjectPath CreateInstance();

Q_SIGNALS:
    // The session changed: other programs refresh what they show of it.
    void NewData();

private:
    struct Instance {
        PollingClient* client; // owned by the factory as its QObject child
        std::unique_ptr<CheckedBusObject> exported;
    };

    void release(PollingClient* instance);
    void onClientGone(const QString& client);
    void sendNewData();

    PollingClient::Services& m_services;
    BusCallerCheck& m_callers;
    QDBusConnection m_bus;
    CheckedBusObject m_exported;
    QDBusServiceWatcher m_clientWatcher;
    std::map<QString, Instance> m_instances; // by object path
    quint64 m_lastNumber = 0;
    bool m_onBus = false;
};
