// Ping round trips through AgentConnection to the real agent, next to the same number of calls to a
// bare QtDBus echo service in the same run: the ratio is what the agent's interface adds to the bus.
#include "dbus/agentbuscontract.h"
#include "dbus/agentconnection.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int calls = 10000;
// The loop in main adds block to done until it reaches calls, so calls should be a multiple of
// block: with calls at 10000 that is 10 rounds of 1000 timed calls on each side, while a calls of
// 10500 would run 11 rounds and time 11000.
constexpr int block = 1000; // the two run in turns, so a busy moment of the machine hits both
// Warm-up samples go into the ignored vector, but a failed warm-up call still ends the run.
constexpr int warmUp = 500;
// Serves as both the bus name and the interface name of the call built in main, so it must match
// the Q_CLASSINFO string on EchoService.
const QString echoName = QStringLiteral("vistrel.bench.Echo");
const QString agentName = AgentBusContract::serviceName;

class EchoService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "vistrel.bench.Echo")

public Q_SLOTS:
    // echoPing accepts a reply only if its first argument converts to 0.
    int Ping() { return 0; }
};

// Runs when the same binary is started with --echo-service. The object is registered before the
// name, so once Child sees the name the object is already reachable; if either step fails the
// process exits with 1 and Child stops waiting with isReady false.
int runEchoService(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    EchoService service;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/Echo"), &service, QDBusConnection::ExportAllSlots)
        || !bus.registerService(echoName))
        return 1;
    return QCoreApplication::exec();
}

class Child {
public:
    // Blocks for up to 15 s, polling every 20 ms, until busName appears on the session bus or the
    // process has ended.
    Child(const QString& program, const QStringList& arguments, const QString& busName)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the started program run without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < 15000 && m_process.state() != QProcess::NotRunning
            && !QDBusConnection::sessionBus().interface()->isServiceRegistered(busName))
            QThread::msleep(20);
        // Asked once more after the loop, so a name registered during the last sleep still counts.
        m_ready = QDBusConnection::sessionBus().interface()->isServiceRegistered(busName);
    }
    // The Child objects in main are destroyed on every return from it, agent before echo.
    ~Child()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    bool isReady() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

struct Figures {
    double median;
    double p99;
};

// Takes the samples by value so sorting leaves the caller's vector alone, and needs at least one
// sample. For 10000 samples the median is element 5000 and the p99 element 9900.
Figures figures(std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    return { micros[micros.size() / 2], micros[micros.size() * 99 / 100] };
}

// Restarts the timer for each call, so only the call itself is timed. On the first failed call it
// returns false at once, leaving the samples gathered so far in micros.
bool timeCalls(const std::function<bool()>& call, int count, std::vector<double>& micros)
{
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        timer.start();
        if (!call())
            return false;
        micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Checked before any QCoreApplication exists, since runEchoService creates its own.
    if (argc > 1 && QByteArray(argv[1]) == "--echo-service")
        return runEchoService(argc, argv);

    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const Child echo(QCoreApplication::applicationFilePath(), { QStringLiteral("--echo-service") }, echoName);
    // With VISTREL_BIN_DIR unset this path is "/deskagent".
    const Child agent(qEnvironmentVariable("VISTREL_BIN_DIR") + QStringLiteral("/deskagent"), {}, agentName);
    if (!echo.isReady() || !agent.isReady()) {
        out << "agentping: the echo service or the agent did not start\n";
        return 1;
    }

    // Created only after both services own their names.
    AgentConnection connection;
    // Built once and reused for every echo call.
    const QDBusMessage echoCall
        = QDBusMessage::createMethodCall(echoName, QStringLiteral("/Echo"), echoName, QStringLiteral("Ping"));
    const auto agentPing = [&connection] { return connection.ping(); };
    const auto echoPing = [&echoCall] {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(echoCall);
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toInt() == 0;
    };
    std::vector<double> agentMicros;
    std::vector<double> echoMicros;
    std::vector<double> ignored;
    if (!timeCalls(agentPing, warmUp, ignored) || !timeCalls(echoPing, warmUp, ignored)) {
        out << "agentping: a warm-up call failed\n";
        return 1;
    }
    // Agent and echo blocks alternate, 1000 calls each per round.
    for (int done = 0; done < calls; done += block) {
        if (!timeCalls(agentPing, block, agentMicros) || !timeCalls(echoPing, block, echoMicros)) {
            out << "agentping: a call failed\n";
            return 1;
        }
    }
    const Figures agentFigures = figures(agentMicros);
    const Figures echoFigures = figures(echoMicros);
    out << QStringLiteral("agentping: %1 Ping round trips: AgentConnection median %2 us, p99 %3 us; "
                          "bare QtDBus echo median %4 us, p99 %5 us\n")
               .arg(calls)
               .arg(agentFigures.median, 0, 'f', 1)
               .arg(agentFigures.p99, 0, 'f', 1)
               .arg(echoFigures.median, 0, 'f', 1)
               .arg(echoFigures.p99, 0, 'f', 1);
    // A ratio above 1 means the agent's round trip is slower than the bare bus call.
    out << QStringLiteral("agentping: ratio median %1, p99 %2 (goal: at most 1.2)\n")
               .arg(agentFigures.median / echoFigures.median, 0, 'f', 2)
               .arg(agentFigures.p99 / echoFigures.p99, 0, 'f', 2);
    return 0;
}

#include "bench_agentping.moc"
