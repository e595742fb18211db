/*
 * Checks a caller's user against this process's real user id once per unique bus name, caching
 * each name it allows.
 */
#include "bus/buscallercheck.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <unistd.h>

BusCallerCheck::BusCallerCheck(const QDBusConnection& bus)
    : m_bus(bus)
    , m_ownUser(::getuid())
{
}

bool BusCallerCheck::allows(const QString& sender)
{
    if (m_allowed.contains(sender))
        return true;
    const QDBusReply<uint> user = m_bus.interface()->serviceUid(sender);
    // Refusals are not cached, so a refused name is asked about again.
    if (!user.isValid() || user.value() != m_ownUser)
        return false;
    m_allowed.insert(sender);
    return true;
}
