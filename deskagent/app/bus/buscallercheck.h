#pragma once

#include <QDBusConnection>
#include <QSet>
#include <QString>

// Lets through only callers that the bus says run as this program's own user. The answer for a
// connection is kept until it leaves the bus: unique names are never handed out twice.
class BusCallerCheck {
public:
    explicit BusCallerCheck(const QDBusConnection& bus);

    bool allows(const QString& sender);
    void forget(const QString& sender) { m_allowed.remove(sender); }

private:
    QDBusConnection m_bus;
    uint m_ownUser;
    QSet<QString> m_allowed;
};
