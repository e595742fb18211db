/*
 * Makes one bus object for each CreateInstance call and removes it again later. Each PollingClient
 * is made as a QObject child of the factory and given its adaptors. It is then wrapped in a
 * CheckedBusObject that answers only the connection that asked, and registered under the
 * contract's instance prefix plus a rising number. An instance leaves the map and the bus when it
 * emits released, or when the watcher reports its owning connection gone; that second case also
 * drops the connection's grab jobs and its entry in the caller check. NewData goes out as a bus
 * signal only after exportObject succeeded.
 */
#include "bus/pollingclientfactory.h"

#include "bus/buscallercheck.h"
#include "dbus/agentbuscontract.h"
#include "service/grabrequests.h"

#include "ipollingclientadaptor.h"
#include "pollingclientfactoryadaptor.h"

#include <QDBusError>
#include <QDBusMessage>

// The watcher starts with no name; CreateInstance adds the name of each bus connection that makes
// an instance.
PollingClientFactory::PollingClientFactory(
    PollingClient::Services& services, BusCallerCheck& callers, const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_callers(callers)
    , m_bus(bus)
    , m_exported(this, callers)
    , m_clientWatcher(QString(), bus, QDBusServiceWatcher::WatchForUnregistration)
{
    new PollingClientFactoryAdaptor(this);
    connect(&m_clientWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &PollingClientFactory::onClientGone);
    // Objects behind the check do not relay their signals by themselves.
    connect(this, &PollingClientFactory::NewData, this, &PollingClientFactory::sendNewData);
}

PollingClientFactory::~PollingClientFactory()
{
    // Instances are taken off the bus here, before the CheckedBusObjects they are registered with
    // are destroyed along with the map.
    for (const auto& [path, instance] : m_instances)
        m_bus.unregisterObject(path);
    if (m_onBus)
        m_bus.unregisterObject(objectPath());
}

QString PollingClientFactory::objectPath() { return AgentBusContract::factoryPath; }

bool PollingClientFactory::exportObject()
{
    m_onBus = m_bus.registerVirtualObject(objectPath(), &m_exported);
    return m_onBus;
}

QDBusObjectPath PollingClientFactory::CreateInstance()
{
    const QString client = CheckedBusObject::caller();
    // Numbers start at 1 and are never reused, so a released path never names a later instance;
    // the third instance gets the prefix followed by 3.
    const QString path = AgentBusContract::instancePathPrefix + QString::number(++m_lastNumber);
    auto* instance = new PollingClient(m_services, client, this);
    new IPollingClientAdaptor(instance);
    new PollingClientInstanceAdaptor(instance);
    connect(instance, &PollingClient::released, this, &PollingClientFactory::release);
    auto exported = std::make_unique<CheckedBusObject>(instance, m_callers);
    // An instance holds its client's last error and upload jobs: no other connection may use it.
    exported->answerOnly(client);
    // On failure the instance goes with its adaptors, which are its children, the unique_ptr drops
    // the wrapper, and the caller gets a bus error with an empty path.
    if (!m_bus.registerVirtualObject(path, exported.get())) {
        delete instance;
        CheckedBusObject::failCall(
            QDBusError::Failed, QStringLiteral("The Vistrel agent could not make a new instance."));
        return {};
    }
    m_instances.emplace(path, Instance { instance, std::move(exported) });
    // An instance made in this process has no owner, so the watcher never releases it.
    if (!client.isEmpty())
        m_clientWatcher.addWatchedService(client);
    return QDBusObjectPath(path);
}

void PollingClientFactory::release(PollingClient* instance)
{
    // A second release of the same instance finds nothing and does nothing.
    for (auto it = m_instances.begin(); it != m_instances.end(); ++it) {
        if (it->second.client != instance)
            continue;
        m_bus.unregisterObject(it->first);
        // Both may be answering the call that released the instance.
        it->second.exported.release()->deleteLater();
        instance->deleteLater();
        m_instances.erase(it);
        return;
    }
}

void PollingClientFactory::onClientGone(const QString& client)
{
    m_clientWatcher.removeWatchedService(client);
    m_callers.forget(client);
    // The grab jobs it was filling can never be ended now.
    m_services.grabs.dropJobsOf(client);
    // Collected first because release erases from the map being walked.
    std::vector<PollingClient*> gone;
    for (const auto& [path, instance] : m_instances) {
        if (instance.client->owner() == client)
            gone.push_back(instance.client);
    }
    for (PollingClient* instance : gone)
        release(instance);
}

void PollingClientFactory::sendNewData()
{
    if (!m_onBus)
        return;
    m_bus.send(
        QDBusMessage::createSignal(objectPath(), AgentBusContract::factoryInterface, AgentBusContract::newDataSignal));
}
