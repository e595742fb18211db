// The agent's cold start and idle memory beside other tray programs': Flameshot's tray daemon and a
// bare Qt tray program (bench_baretray), started the same way in the same session. A start counts as
// done when the program owns its bus name and its icon has asked the notification area to dock it.
//
//   VISTREL_BENCH_IDLE_SECONDS  how long both idle before their memory is read (default 60)
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "dbus/agentbuscontract.h"
#include "systemtraystub.h"

namespace {

constexpr int runs = 10;
constexpr int readyTimeoutMs = 30000;

struct Program {
    QString label;
    QString path;
    QString busName;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool nameOwned(const QString& name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

// One started program, stopped again when this goes away.
class Started {
public:
    explicit Started(const Program& program)
        : m_program(program)
    {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program.path, {});
    }
    ~Started()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
        QElapsedTimer gone;
        gone.start();
        while (nameOwned(m_program.busName) && gone.elapsed() < readyTimeoutMs)
            QThread::msleep(5);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    // Milliseconds from the start until the name is owned and the icon asked to dock.
    // Without a notification area only the name counts.
    std::optional<double> waitReady(SystemTrayStub* tray, qsizetype docksBefore, const QElapsedTimer& since)
    {
        bool owned = false;
        bool docked = !tray;
        while (since.elapsed() < readyTimeoutMs && m_process.state() != QProcess::NotRunning) {
            owned = owned || nameOwned(m_program.busName);
            docked = docked || tray->dockRequests().size() > docksBefore;
            if (owned && docked)
                return since.nsecsElapsed() / 1e6;
            QThread::usleep(500);
        }
        return std::nullopt;
    }

    qint64 pid() const { return m_process.processId(); }

private:
    Program m_program;
    QProcess m_process;
};

std::optional<double> coldStart(const Program& program, SystemTrayStub& tray)
{
    const qsizetype docksBefore = tray.dockRequests().size();
    QElapsedTimer since;
    since.start();
    Started started(program);
    return started.waitReady(&tray, docksBefore, since);
}

// Resident memory in KiB.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Resident memory in MiB of each program (nothing for one that did not come up), after they idled
// side by side; the agent comes first.
std::vector<std::optional<double>> idleMemory(const std::vector<Program>& programs, SystemTrayStub* tray, int seconds)
{
    std::vector<std::unique_ptr<Started>> started;
    for (const Program& program : programs) {
        QElapsedTimer since;
        since.start();
        const qsizetype docks = tray ? tray->dockRequests().size() : 0;
        started.push_back(std::make_unique<Started>(program));
        if (!started.back()->waitReady(tray, docks, since))
            started.back().reset();
    }
    QThread::sleep(seconds);
    std::vector<std::optional<double>> memory;
    for (const auto& program : started)
        memory.push_back(program ? std::optional<double>(residentKiB(program->pid()) / 1024.0) : std::nullopt);
    return memory;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected()) {
        out << "bench_agentstart: needs the test session's X server and bus\n";
        return 1;
    }
    auto tray = std::make_unique<SystemTrayStub>();
    if (!tray->isOwner()) {
        out << "bench_agentstart: another notification area runs on this display\n";
        return 1;
    }
    const Program agent { QStringLiteral("deskagent"),
        qEnvironmentVariable("VISTREL_BIN_DIR") + QStringLiteral("/deskagent"), AgentBusContract::serviceName };
    const QString flameshotPath = QStandardPaths::findExecutable(QStringLiteral("flameshot"));
    std::optional<Program> baseline;
    if (!flameshotPath.isEmpty())
        baseline = Program { QStringLiteral("flameshot"), flameshotPath, QStringLiteral("org.flameshot.Flameshot") };
    else
        out << "bench_agentstart: flameshot is not installed (scripts/install-deps.sh); no ratios\n";

    std::vector<double> agentTimes;
    std::vector<double> baselineTimes;
    for (int i = 0; i < runs; ++i) {
        const auto agentTime = coldStart(agent, *tray);
        if (!agentTime) {
            out << "bench_agentstart: the agent did not come up\n";
            return 1;
        }
        agentTimes.push_back(*agentTime);
        if (baseline) {
            const auto baselineTime = coldStart(*baseline, *tray);
            if (!baselineTime) {
                out << "bench_agentstart: flameshot did not come up; no ratios\n";
                baseline.reset();
                continue;
            }
            baselineTimes.push_back(*baselineTime);
        }
    }
    const double agentStart = median(agentTimes);
    out << QStringLiteral("agentstart: bus name owned and tray shown, median of %1 cold starts: deskagent %2 ms")
               .arg(runs)
               .arg(agentStart, 0, 'f', 1);
    if (baseline)
        out << QStringLiteral("; flameshot %1 ms; ratio %2")
                   .arg(median(baselineTimes), 0, 'f', 1)
                   .arg(agentStart / median(baselineTimes), 0, 'f', 2);
    out << '\n';
    out.flush();

    const Program bareTray { QStringLiteral("bare Qt tray"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_baretray"),
        QStringLiteral("org.vistrel.bench.BareTray") };
    std::vector<Program> idlePrograms { agent, bareTray };
    if (baseline)
        idlePrograms.push_back(*baseline);
    const int idleSeconds = qEnvironmentVariableIsSet("VISTREL_BENCH_IDLE_SECONDS")
        ? qMax(0, qEnvironmentVariableIntValue("VISTREL_BENCH_IDLE_SECONDS"))
        : 60;
    // With the notification area, and again on the bare display (where a tray program may draw less).
    std::unique_ptr<SystemTrayStub> area = std::move(tray);
    for (const bool withTray : { true, false }) {
        if (!withTray)
            area.reset();
        const auto idle = idleMemory(idlePrograms, area.get(), idleSeconds);
        if (!idle.front()) {
            out << "bench_agentstart: the agent did not come up\n";
            return 1;
        }
        out << QStringLiteral("agentstart: resident memory after %1 s idle, %2: deskagent %3 MiB")
                   .arg(idleSeconds)
                   .arg(withTray ? QStringLiteral("tray shown") : QStringLiteral("no notification area"))
                   .arg(*idle.front(), 0, 'f', 1);
        for (size_t i = 1; i < idle.size(); ++i) {
            if (!idle[i])
                continue;
            out << QStringLiteral("; %1 %2 MiB; ratio %3")
                       .arg(idlePrograms[i].label)
                       .arg(*idle[i], 0, 'f', 1)
                       .arg(*idle.front() / *idle[i], 0, 'f', 2);
            // Flameshot is the tray program the goals were set against; the bare one shows the floor.
            if (idlePrograms[i].busName != bareTray.busName)
                out << (withTray ? QStringLiteral(" (goal at most 0.80)") : QStringLiteral(" (goal at most 1.02)"));
        }
        out << '\n';
        out.flush();
    }
    return 0;
}
