// Peak memory of `vistrel-cli login` against hostile and large service answers, from a loopback peer
// that serves each answer as it is: the peak resident size of the program divided by the answer's
// size, beside the peak for a small answer (the program's own baseline) measured in the same run.
#include "cannedpeer.h"
#include "core/settingsstore.h"
#include "settings/settingshive.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The high-water mark of a process's own memory, in bytes; 0 once it has none (it ended). A forked
// child's rusage would count the parent's memory as well, hence this.
qint64 highWaterMark(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// The peak resident size of the program signing in, in bytes, or -1 when it could not be run. The
// mark only grows, so the last reading before the program ends holds its peak.
qint64 peakOfSignIn(const QByteArray& program)
{
    int input[2];
    if (::pipe(input) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[1]);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execl(program.constData(), program.constData(), "login", "bench@vistrel.local", nullptr);
        ::_exit(127);
    }
    ::close(input[0]);
    if (child < 0)
        return -1;
    const char password[] = "bench\n";
    [[maybe_unused]] const auto written = ::write(input[1], password, sizeof(password) - 1);
    ::close(input[1]);
    qint64 peak = 0;
    int status = 0;
    const QString executable = QFileInfo(QFile::decodeName(program)).canonicalFilePath();
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // Until the exec the child is a copy of this process, whose memory does not count.
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).canonicalFilePath() == executable)
            peak = std::max(peak, highWaterMark(child));
        ::usleep(1000);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? -1 : peak;
}

// Folders as short as the service makes them: a name and an identifier.
QByteArray folderList(int count)
{
    QByteArray folders = "<Folders>";
    for (int i = 0; i < count; ++i)
        folders += "<f n=\"F" + QByteArray::number(i) + "\" u=\"U" + QByteArray::number(i) + "\" my=\"1\"/>";
    return folders + "</Folders>";
}

QByteArray loginAnswer(const QByteArray& inside)
{
    return CannedPeer::resultEnvelope(
        QString::fromUtf8("<Login><Token>T</Token><FoldersChangeTime>1</FoldersChangeTime>" + inside + "</Login>"));
}

struct Case {
    QString name;
    QByteArray answer;
    int status;
};

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir folders;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folders.filePath(QStringLiteral("config"))));
    qputenv("VISTREL_MACHINE_CONF", QFile::encodeName(folders.filePath(QStringLiteral("machine.conf"))));
    const QByteArray program = qgetenv("VISTREL_BIN_DIR") + "/vistrel-cli";

    const std::vector<Case> cases {
        { QStringLiteral("small sign-in answer (baseline)"), loginAnswer(folderList(1)), 200 },
        { QStringLiteral("200,000 folders"), loginAnswer(folderList(200000)), 200 },
        { QStringLiteral("60 MB of unknown elements"),
            loginAnswer("<Padding>" + QByteArray(60'000'000, 'p') + "</Padding>"), 200 },
        { QStringLiteral("30 MB fault text"),
            CannedPeer::envelope("<S:Fault><faultstring>" + QByteArray(30'000'000, 'f') + "</faultstring></S:Fault>"),
            500 },
    };
    qint64 baseline = 0;
    for (const Case& item : cases) {
        CannedPeer peer(item.answer, item.status);
        SettingsHive machine(SettingsHive::Hive::Machine);
        const QString addressKey = SettingsStore::rootKey() + QStringLiteral("\\ServiceAddress");
        const QString port = peer.endPointUrl().section(u':', 2).section(u'/', 0, 0);
        machine.setText(addressKey, QString(), QStringLiteral("127.0.0.1"));
        machine.setNumber(addressKey, QStringLiteral("Port"), port.toUInt());
        const qint64 peak = peakOfSignIn(program);
        if (peak < 0) {
            out << "bench_answermemory: " << program << " could not be run\n";
            return 1;
        }
        if (baseline == 0)
            baseline = peak;
        const double answerMb = item.answer.size() / 1e6;
        out << QStringLiteral("%1: answer %2 MB, peak %3 MB (%4 MB above the baseline); ratio peak / answer %5, "
                              "above the baseline / answer %6\n")
                   .arg(item.name)
                   .arg(answerMb, 0, 'f', 1)
                   .arg(peak / 1e6, 0, 'f', 1)
                   .arg((peak - baseline) / 1e6, 0, 'f', 1)
                   .arg(peak / 1e6 / answerMb, 0, 'f', 2)
                   .arg((peak - baseline) / 1e6 / answerMb, 0, 'f', 2);
        out.flush();
    }
    return 0;
}
