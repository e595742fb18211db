#pragma once

// What the agent's tests share: settings of their own, the agent pointed at a local service, and
// running a program to its end.
#include "connectivity/networkconnectivity.h"
#include "core/settingsstore.h"
#include "localserviceprocess.h"
#include "settings/settingshive.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

namespace AgentTestEnvironment {

// This process and the programs it starts keep their settings in `folders`, away from the other
// tests of the session. Returns the environment for those programs (on the X display).
inline QProcessEnvironment useOwnSettings(const QTemporaryDir& folders)
{
    const QString config = folders.filePath(QStringLiteral("config"));
    const QString machine = folders.filePath(QStringLiteral("machine.conf"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("VISTREL_MACHINE_CONF", QFile::encodeName(machine));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

// The machine settings send the agent's web-service calls to `service`.
inline bool pointAt(const LocalServiceProcess& service)
{
    SettingsHive machine(SettingsHive::Hive::Machine);
    const QString addressKey = SettingsStore::rootKey() + QStringLiteral("\\ServiceAddress");
    return machine.setText(addressKey, QString(), QStringLiteral("127.0.0.1"))
        && machine.setNumber(addressKey, QStringLiteral("Port"), quint32(service.port()));
}

// Runs a program to its end: its exit code, or -1 when it did not end normally in time. `input` goes
// to its standard input; with `output` its standard output is kept there instead of shown.
inline int runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
    int timeoutMs, const QByteArray& input = {}, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(output ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return -1;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Done or Failed from the agent, -1 for a call that failed outright.
inline int resultOf(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : -1;
}

// Why the agent cannot be started by bus activation against the local service here, or nothing: the
// bus of the throw-away test session reads activation files from its data folder, and without a way
// out the agent stays signed out.
inline QString activationUnavailable()
{
    const QString root = qEnvironmentVariable("VISTREL_TEST_ENV_ROOT");
    if (root.isEmpty() || !qEnvironmentVariable("XDG_DATA_HOME").startsWith(root))
        return QStringLiteral(
            "needs the throw-away test session, whose bus reads activation files from its data folder");
    if (!NetworkConnectivity().isOnline())
        return QStringLiteral("this computer has no way out, so the agent stays signed out");
    return {};
}

// The bus starts the agent with its own environment: it takes these variables of `environment` (an
// empty value is as good as none to the agent).
inline bool setActivationEnvironment(const QDBusConnection& bus, const QProcessEnvironment& environment)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> variables;
    for (const char* name :
        { "XDG_CONFIG_HOME", "VISTREL_MACHINE_CONF", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
        const QString variable = QString::fromLatin1(name);
        variables.insert(variable, environment.value(variable));
    }
    QDBusMessage update = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(variables);
    return bus.call(update).type() == QDBusMessage::ReplyMessage;
}

} // namespace AgentTestEnvironment
