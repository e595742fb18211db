/*
 * Hands out per-client PollingClient objects on the bus. The factory sits at /PollingClient, and
 * each admitted CreateInstance registers a fresh instance under /PollingClient/N with its two
 * adaptors and records it by path. An instance leaves through release, either when it emits
 * released or when the bus name that created it unregisters; the latter also drops that name from
 * the caller check. The destructor unregisters whatever paths remain.
 */
#include "pollingclientfactory.h"

#include "buscallercheck.h"

#include "ipollingclientadaptor.h"
#include "pollingclientfactoryadaptor.h"

#include <QDBusError>
#include <QDBusMessage>

PollingClientFactory::PollingClientFactory(
    PollingClient::Services& services, const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_bus(bus)
    , m_clientWatcher(QString(), bus, QDBusServiceWatcher::WatchForUnregistration)
{
    // CreateInstance and onClientGone use the caller check without testing it.
    Q_ASSERT(m_services.callers);
    new PollingClientFactoryAdaptor(this);
    connect(&m_clientWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &PollingClientFactory::onClientGone);
}

PollingClientFactory::~PollingClientFactory()
{
    for (const auto& [path, instance] : m_instances)
        m_bus.unregisterObject(path);
}

QString PollingClientFactory::objectPath() { return QStringLiteral("/PollingClient"); }

bool PollingClientFactory::exportObject() { return m_bus.registerObject(objectPath(), this); }

QDBusObjectPath PollingClientFactory::CreateInstance()
{
    // A direct, non-bus call has no sender: it skips the check, and its instance is never watched
    // or tied to a bus name.
    const QString client = calledFromDBus() ? message().service() : QString();
    if (!client.isEmpty() && !m_services.callers->allows(client)) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("The Vistrel agent serves only its own user."));
        return {};
    }
    // Numbers start at 1 and grow even when registration fails, so no path is handed out twice.
    const QString path = objectPath() + u'/' + QString::number(++m_lastNumber);
    auto* instance = new PollingClient(m_services, client, this);
    new IPollingClientAdaptor(instance);
    new PollingClientInstanceAdaptor(instance);
    connect(instance, &PollingClient::released, this, &PollingClientFactory::release);
    if (!m_bus.registerObject(path, instance)) {
        // The adaptors are children of the instance and are deleted with it.
        delete instance;
        sendErrorReply(QDBusError::Failed, QStringLiteral("The Vistrel agent could not make a new instance."));
        return {};
    }
    m_instances.emplace(path, instance);
    if (!client.isEmpty())
        m_clientWatcher.addWatchedService(client);
    return QDBusObjectPath(path);
}

void PollingClientFactory::release(PollingClient* instance)
{
    for (auto it = m_instances.begin(); it != m_instances.end(); ++it) {
        if (it->second != instance)
            continue;
        m_bus.unregisterObject(it->first);
        m_instances.erase(it);
        // It may be answering the call that released it.
        instance->deleteLater();
        return;
    }
}

void PollingClientFactory::onClientGone(const QString& client)
{
    m_clientWatcher.removeWatchedService(client);
    m_services.callers->forget(client);
    // Instances are gathered first because release erases from m_instances, which would break a
    // loop over it.
    std::vector<PollingClient*> gone;
    for (const auto& [path, instance] : m_instances) {
        if (instance->owner() == client)
            gone.push_back(instance);
    }
    for (PollingClient* instance : gone)
        release(instance);
}
