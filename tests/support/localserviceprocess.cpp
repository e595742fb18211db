/*
 * Starts the local service program as a child process with a temporary data folder and learns its
 * port from the first line it prints. Tests can then stop, kill, pause with SIGSTOP, resume, wait
 * for the end of, and restart that process on its last port. Other methods read a folder's page
 * and files from the running service over HTTP, or run the program again with the same data folder
 * to add users. m_port is reset to zero by stop, kill and a finished waitForEnd, while m_lastPort
 * keeps the port for restart.
 */
#include "localserviceprocess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>
#include <signal.h>

#include <csignal>
#include <sys/prctl.h>

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int stopTimeoutMs = 5000;
constexpr int adminTimeoutMs = 30000;

// The body of a GET of `path` on the service, or nothing.
QByteArray fetch(httplib::Client& client, const QString& path)
{
    const auto reply = client.Get(path.toStdString());
    // A failed request or a non-200 status gives an empty array, which callers cannot tell apart
    // from an empty body.
    return reply && reply->status == 200 ? QByteArray::fromStdString(reply->body) : QByteArray();
}

} // namespace

LocalServiceProcess::LocalServiceProcess(const QStringList& extraArgs)
    : m_extraArgs(extraArgs)
{
    // Starts with the port argument "0"; the port actually used is read back from the service's
    // output.
    start(QStringLiteral("0"));
}

LocalServiceProcess::~LocalServiceProcess() { stop(); }

QString LocalServiceProcess::programPath()
{
    // ctest names the folder; a test started by hand uses the build it came from.
    const QString folder = qEnvironmentVariableIsEmpty("VISTREL_BIN_DIR") ? QStringLiteral(VISTREL_BUILD_BIN_DIR)
                                                                          : qEnvironmentVariable("VISTREL_BIN_DIR");
    return folder + QStringLiteral("/vistrel-localservice");
}

QString LocalServiceProcess::folderPage(const QString& folderId, const QString& token) const
{
    httplib::Client client("127.0.0.1", m_port);
    return QString::fromUtf8(fetch(client, QStringLiteral("/webfolder/%1/?token=%2").arg(folderId, token)));
}

QMap<QString, QByteArray> LocalServiceProcess::folderFiles(const QString& folderId, const QString& token) const
{
    httplib::Client client("127.0.0.1", m_port);
    const auto get = [&client](const QString& path) { return fetch(client, path); };
    const QString page = folderPage(folderId, token);
    QMap<QString, QByteArray> files;
    // Captures the numeric file id and the still percent-encoded name from each /files/ link. The
    // name stops at a quote or '?', so a query after it is not included.
    static const QRegularExpression link(QStringLiteral("href=\"/files/(\\d+)/([^\"?]+)"));
    for (const auto& match : link.globalMatch(page)) {
        // The key is the decoded name, while the request reuses the encoded form from the link;
        // for example, /files/7/every%20byte.bin gives the key "every byte.bin". Two links with
        // the same decoded name keep only the later file.
        const QString destination = QUrl::fromPercentEncoding(match.captured(2).toUtf8());
        files[destination]
            = get(QStringLiteral("/files/%1/%2?token=%3").arg(match.captured(1), match.captured(2), token));
    }
    return files;
}

QString LocalServiceProcess::baseAddress() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

void LocalServiceProcess::start(const QString& port)
{
    m_startError.clear();
    // Without a data folder nothing is launched, and m_startError says why.
    if (!m_dataDir.isValid()) {
        m_startError = QStringLiteral("no temporary data folder");
        return;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes takes its service with it; a service left running would hold ctest's
    // output pipe open until the test's time-out.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(programPath(),
        QStringList { QStringLiteral("--data"), dataDir(), QStringLiteral("--port"), port } + m_extraArgs);
    // Only the first output line counts, and only once its newline has arrived, so a port that is
    // still being printed is never read half-way.
    static const QRegularExpression ready(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)$"));
    QByteArray output;
    const QDeadlineTimer deadline(startTimeoutMs);
    // The loop ends when the deadline passes or when waitForReadyRead returns false because the
    // process ended or nothing came. The failure is then reported with whatever was printed.
    while (!deadline.hasExpired() && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
        output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = ready.match(QString::fromUtf8(output).section(u'\n', 0, 0));
        if (output.contains('\n') && match.hasMatch()) {
            m_port = match.captured(1).toInt();
            m_lastPort = m_port;
            return;
        }
    }
    m_startError = QStringLiteral("%1 did not start: %2 %3")
                       .arg(programPath(), m_process.errorString(), QString::fromUtf8(output));
    // stop makes sure a process that started but never reported readiness does not stay running.
    stop();
}

void LocalServiceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Sends SIGTERM first and SIGKILL only if the process has not finished within the stop
    // timeout.
    m_process.terminate();
    if (!m_process.waitForFinished(stopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(stopTimeoutMs);
    }
    m_port = 0;
}

void LocalServiceProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(stopTimeoutMs);
    m_port = 0;
}

bool LocalServiceProcess::pause()
{
    // The processId check keeps an object with no process from signalling pid 0, which would reach
    // the whole process group.
    return m_process.processId() > 0 && ::kill(pid_t(m_process.processId()), SIGSTOP) == 0;
}

bool LocalServiceProcess::resume()
{
    return m_process.processId() > 0 && ::kill(pid_t(m_process.processId()), SIGCONT) == 0;
}

bool LocalServiceProcess::waitForEnd(int milliseconds)
{
    // A wait that returns false but finds the process not running, for instance because it had
    // already ended, still counts as an end.
    if (!m_process.waitForFinished(milliseconds) && m_process.state() != QProcess::NotRunning)
        return false;
    m_port = 0;
    return true;
}

bool LocalServiceProcess::restart()
{
    if (m_process.state() != QProcess::NotRunning)
        stop();
    // Reusing m_lastPort keeps the base address the tests already hold. start also clears
    // m_startError.
    start(QString::number(m_lastPort));
    return isRunning();
}

bool LocalServiceProcess::addUser(const QString& email, const QString& password)
{
    // The password goes through standard input, not the command line others can read.
    return runAdmin({ QStringLiteral("--add-user"), email, QStringLiteral("-") }, password.toUtf8() + '\n');
}

bool LocalServiceProcess::runAdmin(const QStringList& args, const QByteArray& input)
{
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    admin.start(programPath(), QStringList { QStringLiteral("--data"), dataDir() } + args);
    if (!admin.waitForStarted(adminTimeoutMs))
        return false;
    // The input is written and the write channel closed, so a program reading standard input sees
    // its end after the password line.
    admin.write(input);
    admin.closeWriteChannel();
    if (!admin.waitForFinished(adminTimeoutMs)) {
        admin.kill();
        admin.waitForFinished();
        return false;
    }
    // Standard output and error are merged and kept in m_adminOutput, whatever the exit status.
    m_adminOutput = admin.readAll();
    return admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0;
}
