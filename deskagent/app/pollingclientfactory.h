#pragma once

#include "pollingclient.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>

// The agent's factory object on the bus: each CreateInstance makes a PollingClient object of its
// own, which lives until its client releases it or leaves the bus. Also the sender of NewData.
// Callers are checked with the services' caller check, which must be set.
class PollingClientFactory : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    PollingClientFactory(PollingClient::Services& services, const QDBusConnection& bus, QObject* parent = nullptr);
    ~PollingClientFactory() override;

    static QString objectPath(); // "/PollingClient"

    // Puts the factory on the bus; instances follow as they are made.
    bool exportObject();
    int instanceCount() const { return int(m_instances.size()); }

    QDBusObjectPath CreateInstance();

Q_SIGNALS:
    // The session changed: other programs refresh what they show of it.
    void NewData();

private:
    void release(PollingClient* instance);
    void onClientGone(const QString& client);

    PollingClient::Services& m_services;
    QDBusConnection m_bus;
    QDBusServiceWatcher m_clientWatcher;
    std::map<QString, PollingClient*> m_instances; // by object path
    quint64 m_lastNumber = 0;
};
