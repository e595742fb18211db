// shellverb over a folder of 500 files, from its start until the agent has answered GrabEnd, next to
// a bare QtDBus client (this program with --bare) that lists the same tree with QDirIterator and makes
// the same 502 grab calls on one connection. Both are started as processes, so start-up counts; they
// run in turns against the same real agent.
#include "dbus/agentbuscontract.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

// The 500 files are spread by i % 10 over album0..album9, 50 per folder.
constexpr int files = 500;
constexpr int rounds = 15;
const QString agentName = AgentBusContract::serviceName;

// Calls `member` on the agent object at `path` and returns the reply's first argument as an int,
// or -1 when the reply is not a normal reply. When `second` is given, it receives the reply's
// second argument, an invalid QVariant if there is none.
int call(const QDBusConnection& bus, const QString& path, const QString& member, const QVariantList& arguments,
    QVariant* second = nullptr)
{
    QDBusMessage message = QDBusMessage::createMethodCall(agentName, path, AgentBusContract::instanceInterface, member);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message);
    if (second)
        *second = reply.arguments().value(1);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : -1;
}

// The baseline client: one connection, an instance, GrabStart, a GrabURL per file, GrabEnd.
int runBareClient(int argc, char* argv[])
{
    // The --bare child builds its own application, since main returns into here before making one.
    QCoreApplication app(argc, argv);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The factory's reply carries the new instance's object path. An error reply gives an empty
    // path, and the client then exits with 1.
    const QDBusMessage created = bus.call(QDBusMessage::createMethodCall(agentName, AgentBusContract::factoryPath,
        AgentBusContract::factoryInterface, AgentBusContract::createInstanceMember));
    const QString instance = created.arguments().value(0).value<QDBusObjectPath>().path();
    QVariant grabId;
    // GrabStart must answer 0. Its second reply argument is the grab id that every GrabURL and
    // GrabEnd passes back.
    if (instance.isEmpty() || call(bus, instance, QStringLiteral("GrabStart"), {}, &grabId) != 0)
        return 1;
    // argv[2] is the tree folder; main only comes here when argc > 2.
    QDirIterator walk(QString::fromLocal8Bit(argv[2]), QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        // The arguments are the grab id, the full path, the name without its last suffix (photo17
        // for photo17.jpg), two empty strings and 0. Each reply is ignored.
        call(bus, instance, QStringLiteral("GrabURL"),
            { grabId, path, walk.fileInfo().completeBaseName(), QString(), QString(), 0 });
    }
    // The process exit code, which runMs checks, is 0 only when GrabEnd answers 0.
    return call(bus, instance, QStringLiteral("GrabEnd"), { grabId }) == 0 ? 0 : 1;
}

double runMs(const QString& program, const QStringList& arguments)
{
    // The timer starts before the process does, so the child's start-up and exit are in the time.
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // The child's stderr goes to this program's stderr; its stdout stays in the QProcess and is
    // never read.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // -1 stands for a run that took over 120 s, crashed or exited non-zero.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    // With 15 rounds, index 7 is the true middle value.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    // Dispatched before any QCoreApplication exists, since runBareClient makes its own.
    if (argc > 2 && QByteArray(argv[1]) == "--bare")
        return runBareClient(argc, argv);

    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir tree;
    for (int i = 0; i < files; ++i) {
        const QString folder = tree.filePath(QStringLiteral("album%1").arg(i % 10));
        QDir().mkpath(folder);
        QFile file(QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i));
        // Each file holds the single byte x; a failed open or short write stops the bench.
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1) {
            out << "shellverb: cannot make the sample tree\n";
            return 1;
        }
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The agent runs on the offscreen Qt platform, so it needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess agent;
    agent.setProcessEnvironment(environment);
    agent.setStandardOutputFile(QProcess::nullDevice());
    agent.start(qEnvironmentVariable("VISTREL_BIN_DIR") + QStringLiteral("/deskagent"));
    QElapsedTimer since;
    since.start();
    // Polls every 20 ms for up to 15 s until the agent's bus name is registered. On timeout it
    // goes on anyway, and the first failed run reports the problem.
    while (since.elapsed() < 15000 && !QDBusConnection::sessionBus().interface()->isServiceRegistered(agentName))
        QThread::msleep(20);

    const QString shellverb = qEnvironmentVariable("VISTREL_BIN_DIR") + QStringLiteral("/shellverb");
    std::vector<double> shellverbMs;
    std::vector<double> bareMs;
    for (int round = 0; round < rounds; ++round) {
        // shellverb and the bare client alternate within each round, against the same agent and
        // tree.
        const double a = runMs(shellverb, { tree.path() });
        // The bare client is this same program started again with --bare.
        const double b = runMs(QCoreApplication::applicationFilePath(), { QStringLiteral("--bare"), tree.path() });
        if (a < 0 || b < 0) {
            out << "shellverb: a run failed (is the agent running?)\n";
            agent.kill();
            agent.waitForFinished();
            return 1;
        }
        shellverbMs.push_back(a);
        bareMs.push_back(b);
    }
    // Asks the agent to stop first, and kills it if it is still running after 5 s.
    agent.terminate();
    if (!agent.waitForFinished(5000))
        agent.kill();
    out << QStringLiteral("shellverb: %1 files, start to GrabEnd answered: shellverb median %2 ms, "
                          "bare QtDBus client median %3 ms; ratio %4 (goal: at most 1.5)\n")
               .arg(files)
               .arg(median(shellverbMs), 0, 'f', 1)
               .arg(median(bareMs), 0, 'f', 1)
               .arg(median(shellverbMs) / median(bareMs), 0, 'f', 2);
    return 0;
}
