#pragma once

// What the agent's tests share: settings of their own, the agent pointed at a local service, and
// running a program to its end.
#include "localserviceprocess.h"
#include "settingshive.h"
#include "settingsstore.h"

#include <QFile>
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

} // namespace AgentTestEnvironment
