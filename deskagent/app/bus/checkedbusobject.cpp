/*
 * Serves one bus path by hand instead of through Qt's own export, so every method call first
 * passes the caller check and then the optional single-owner rule. Calls that pass are matched by
 * member name and exact input types against the public slots of the served object and its adaptor
 * children. The match is invoked through the meta-object system, and its return value and
 * reference outputs go back in the reply. While a member runs, a thread-local record of the call
 * lets it read its caller, fail the call or take over the reply to send it later.
 */
#include "bus/checkedbusobject.h"

#include "bus/buscallercheck.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaMethod>

#include <optional>
#include <vector>

namespace {

const QString deniedText = QStringLiteral("The Vistrel agent serves only its own user.");
const QString notOwnerText = QStringLiteral("This object of the Vistrel agent belongs to another connection.");

// The call a member is running in; members ask for it through caller() and failCall().
struct RunningCall {
    // These references point at handleMessage's arguments and are valid only while the member
    // runs, which is why DelayedReply keeps copies.
    const QDBusMessage& message;
    const QDBusConnection& connection;
    std::optional<QDBusMessage> error;
    bool delayed = false;
};

// Set by run() around each invocation and restored afterwards, so a nested dispatch on the same
// thread gets its own record; null outside any call.
thread_local RunningCall* runningCall = nullptr;

// Qt's meta type names mark reference parameters with a trailing '&', and those parameters are the
// bus outputs.
bool isOutput(const QByteArray& typeName) { return typeName.endsWith('&'); }

QMetaType parameterType(const QByteArray& typeName)
{
    // For example "QString&" is looked up as "QString".
    return QMetaType::fromName(isOutput(typeName) ? typeName.chopped(1) : typeName);
}

// The bus's own interfaces (introspection, properties, peer) are answered by Qt and the bus library.
bool isStandardInterface(const QString& interface) { return interface.startsWith(u"org.freedesktop.DBus."); }

} // namespace

struct CheckedBusObject::Target {
    QObject* object = nullptr;
    QMetaMethod method;
    bool memberKnown = false; // a member of that name exists, but with other arguments
};

CheckedBusObject::CheckedBusObject(QObject* served, BusCallerCheck& callers, QObject* parent)
    : QDBusVirtualObject(parent)
    , m_served(served)
    , m_callers(callers)
{
}

// Joins the introspection fragments that the interface objects declare in their class info; an
// object without one adds nothing.
QString CheckedBusObject::introspect(const QString&) const
{
    QString xml;
    for (const QObject* object : interfaceObjects()) {
        const QMetaObject* meta = object->metaObject();
        const int index = meta->indexOfClassInfo("D-Bus Introspection");
        if (index >= 0)
            xml += QString::fromUtf8(meta->classInfo(index).value());
    }
    return xml;
}

bool CheckedBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Signals and replies are left to the connection; only method calls are checked and
    // dispatched.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (!m_callers.allows(message.service())) {
        connection.send(message.createErrorReply(QDBusError::AccessDenied, deniedText));
        return true;
    }
    // An empty owner adds no restriction beyond the user check.
    if (!m_owner.isEmpty() && message.service() != m_owner) {
        connection.send(message.createErrorReply(QDBusError::AccessDenied, notOwnerText));
        return true;
    }
    // Standard interfaces go back to the connection only after both checks, so other users are
    // refused introspection too.
    if (isStandardInterface(message.interface()))
        return false;
    const Target target = find(message);
    const QDBusMessage reply = target.object ? run(target, message, connection) : refusal(target, message);
    // A call flagged as needing no reply gets none, and an invalid message marks a reply the
    // member delayed. True is returned in every case, so the connection adds no answer of its own.
    if (message.isReplyRequired() && reply.type() != QDBusMessage::InvalidMessage)
        connection.send(reply);
    return true;
}

QDBusMessage CheckedBusObject::run(const Target& target, const QDBusMessage& message, const QDBusConnection& connection)
{
    // Inputs come from the message in order; outputs (the return value, then the reference
    // parameters) are made empty and travel back in the same order.
    const QList<QByteArray> types = target.method.parameterTypes();
    const QVariantList inputs = message.arguments();
    // Slot 0 holds the return value and slots 1..n the parameters, the layout
    // QMetaObject::metacall expects; a void return leaves slot 0 null.
    std::vector<QVariant> values(types.size() + 1);
    std::vector<void*> arguments(types.size() + 1, nullptr);
    const QMetaType returnType = target.method.returnMetaType();
    if (returnType.id() != QMetaType::Void) {
        values[0] = QVariant(returnType);
        arguments[0] = values[0].data();
    }
    for (qsizetype i = 0, input = 0; i < types.size(); ++i) {
        // find() has already matched the input count and types, so input stays within the
        // message's arguments. For a slot int f(QString, int&) called with one string: values[0]
        // is an empty int, values[1] the string, values[2] an empty int.
        values[i + 1] = isOutput(types[i]) ? QVariant(parameterType(types[i])) : inputs[input++];
        arguments[i + 1] = values[i + 1].data();
    }

    RunningCall call { message, connection, std::nullopt };
    // std::exchange keeps the outer record, so a nested dispatch on this thread restores it
    // afterwards.
    RunningCall* outer = std::exchange(runningCall, &call);
    QMetaObject::metacall(target.object, QMetaObject::InvokeMetaMethod, target.method.methodIndex(), arguments.data());
    runningCall = outer;
    // An error chosen by the member wins over both a delayed reply and its outputs.
    if (call.error)
        return *call.error;
    if (call.delayed)
        return {};

    QVariantList outputs;
    // Only a non-void return was given storage, so a null slot 0 means there is no return value to
    // send.
    if (arguments[0])
        outputs << values[0];
    for (qsizetype i = 0; i < types.size(); ++i) {
        if (isOutput(types[i]))
            outputs << values[i + 1];
    }
    // For the int f(QString, int&) example the reply carries two values: the return, then the int
    // output.
    return message.createReply(outputs);
}

QDBusMessage CheckedBusObject::refusal(const Target& target, const QDBusMessage& message)
{
    // memberKnown separates a name called with the wrong types from a name that does not exist.
    if (target.memberKnown)
        return message.createErrorReply(
            QDBusError::InvalidArgs, QStringLiteral("Wrong arguments for %1.").arg(message.member()));
    return message.createErrorReply(
        QDBusError::UnknownMethod, QStringLiteral("No member %1 in %2.").arg(message.member(), message.interface()));
}

QString CheckedBusObject::caller() { return runningCall ? runningCall->message.service() : QString(); }

std::optional<CheckedBusObject::DelayedReply> CheckedBusObject::delayReply()
{
    if (!runningCall)
        return std::nullopt;
    // Marking the call delayed makes run() send nothing; the member must later send through the
    // returned copies of the connection and the message.
    runningCall->delayed = true;
    return DelayedReply { runningCall->connection, runningCall->message };
}

void CheckedBusObject::DelayedReply::send(const QVariantList& outputs) const
{
    // A caller that asked for no reply gets none here either.
    if (call.isReplyRequired())
        connection.send(call.createReply(outputs));
}

void CheckedBusObject::failCall(QDBusError::ErrorType type, const QString& text)
{
    // Outside a bus call this does nothing, and the member's own return stands.
    if (runningCall)
        runningCall->error = runningCall->message.createErrorReply(type, text);
}

CheckedBusObject::Target CheckedBusObject::find(const QDBusMessage& message) const
{
    Target target;
    // Latin-1, to compare with QMetaMethod::name(), which is a byte array.
    const QByteArray member = message.member().toLatin1();
    const QVariantList inputs = message.arguments();
    for (QObject* object : interfaceObjects()) {
        // A message without an interface searches every interface object, and the first match
        // wins.
        if (!message.interface().isEmpty() && interfaceOf(object) != message.interface())
            continue;
        const QMetaObject* meta = object->metaObject();
        // Starting at methodOffset skips members inherited from base classes, so QObject slots
        // such as deleteLater cannot be called over the bus.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Public
                || method.name() != member)
                continue;
            target.memberKnown = true;
            qsizetype input = 0;
            bool matches = true;
            for (const QByteArray& type : method.parameterTypes()) {
                if (isOutput(type))
                    continue;
                // Types must match exactly by meta type and no conversion is tried; an int sent
                // for a uint parameter is answered as wrong arguments.
                matches = matches && input < inputs.size() && inputs[input].metaType() == parameterType(type);
                ++input;
            }
            // Requiring input == inputs.size() refuses extra arguments; too few were already
            // refused by the bound check.
            if (matches && input == inputs.size()) {
                target.object = object;
                target.method = method;
                return target;
            }
        }
    }
    return target;
}

QObjectList CheckedBusObject::interfaceObjects() const
{
    QObjectList objects;
    // The served object counts only when it names its own interface in class info; its adaptor
    // children are searched after it, in child order.
    if (!interfaceOf(m_served).isEmpty())
        objects << m_served;
    for (QObject* child : m_served->children()) {
        if (qobject_cast<QDBusAbstractAdaptor*>(child))
            objects << child;
    }
    return objects;
}

QString CheckedBusObject::interfaceOf(const QObject* object)
{
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfClassInfo("D-Bus Interface");
    return index < 0 ? QString() : QString::fromUtf8(meta->classInfo(index).value());
}
