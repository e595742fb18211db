#pragma once

// Owns nothing: the served object and the caller check belong to whoever made it, and must outlive
// it. Main thread. Calls of other users and malformed calls are answered with a D-Bus error.
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <optional>

class BusCallerCheck;

// One object on the bus whose every call passes the caller check before anything of the object
// runs: a caller of another user gets AccessDenied for every member, introspection included. The
// calls that pass are dispatched to the object's adaptors (or, for an object that names its own
// "D-Bus Interface", to its public slots), so a member added to an interface is checked without a
// line of its own. Signals are not relayed: the object sends its own.
class CheckedBusObject : public QDBusVirtualObject {
    Q_OBJECT

public:
    CheckedBusObject(QObject* served, BusCallerCheck& callers, QObject* parent = nullptr);

    // From now on only the connection with this unique bus name is answered; every other one gets
    // AccessDenied. Empty: any connection of the agent's user.
    void answerOnly(const QString& uniqueName) { m_owner = uniqueName; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // A call whose member answers it later, from the main thread.
    struct DelayedReply {
        QDBusConnection connection;
        QDBusMessage call;
        // Answers with the member's outputs: its return value, then its reference parameters.
        void send(const QVariantList& outputs) const;
    };

    // For the member being called: the unique bus name of its caller, empty outside a bus call.
    static QString caller();
    // For the member being called: its caller is answered through the returned reply instead of by
    // the member's return. Nothing outside a bus call. (The controls the agent hosts reach it through
    // its own objects, never over the bus.)
    static std::optional<DelayedReply> delayReply();
    // For the member being called: its caller gets this error instead of the member's reply.
    static void failCall(QDBusError::ErrorType type, const QString& text);

private:
    struct Target;
    Target find(const QDBusMessage& message) const;
    // The member's reply, the error it chose instead, or nothing when it answers later.
    static QDBusMessage run(const Target& target, const QDBusMessage& message, const QDBusConnection& connection);
    // The error for a call that names no member of the object.
    static QDBusMessage refusal(const Target& target, const QDBusMessage& message);
    QObjectList interfaceObjects() const;
    static QString interfaceOf(const QObject* object);

    QObject* m_served;
    BusCallerCheck& m_callers;
    QString m_owner;
};
