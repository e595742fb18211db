// shellverb as a file manager runs it: a selected folder becomes one grab job of the agent, whose
// upload window sends every file, byte for byte, to the folder the user picks. The agent's own
// objects run in this process, signed in to the local service; shellverb reaches them over the bus
// as it would reach the agent. Without an agent the program ends quietly with a failure status.
#include "controlhosttest.h"
#include "inprocessagent.h"
#include "testfiles.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>

using namespace Qt::StringLiterals;
using namespace InProcess;

namespace {

constexpr int programTimeoutMs = 60000;
constexpr int fileCount = 20;
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;

QString binFolder() { return qEnvironmentVariable("VISTREL_BIN_DIR"); }

bool agentRuns()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(AgentBusContract::serviceName);
}

// The selection's files: text, binary with every byte value, an empty file, one of 300 KB, and names
// with spaces, several dots and none, so a name that loses the wrong part shows. No pictures or Word
// documents, whose jobs first ask how to convert them.
QMap<QString, QByteArray> selectionFiles()
{
    QMap<QString, QByteArray> files;
    QByteArray large;
    for (quint32 i = 0; i < 300 * 1024; ++i)
        large.append(char((i * 7919u) >> 3));
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    files[u"large sample.wav"_s] = large;
    files[u"every byte.bin"_s] = everyByte.repeated(3);
    files[u"archive.tar.gz"_s] = QByteArray("\x1f\x8b\x08\0\0\0\0\0", 8) + everyByte;
    files[u"README"_s] = "no extension\n";
    files[u"empty.txt"_s] = {};
    files[u"nul inside.dat"_s] = QByteArray("a\0b\0c", 5);
    for (int i = files.size(); i < fileCount; ++i)
        files[u"note %1.txt"_s.arg(i, 2, 10, QLatin1Char('0'))] = u"note %1 of the trip\n"_s.arg(i).toUtf8();
    return files;
}

} // namespace

class ShellverbProgramTest : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    QTemporaryDir m_folders;
    QTemporaryDir m_selection;
    QProcessEnvironment m_environment;
    Agent m_agent;

    QString shellverb() const { return binFolder() + u"/shellverb"_s; }

    // Runs shellverb to its end, serving this process's events meanwhile; its exit code, or -1.
    int runShellverb(const QStringList& arguments, QByteArray* output = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(output ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
        process.start(shellverb(), arguments);
        if (!process.waitForStarted())
            return -1;
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, programTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!agentRuns(), "another agent runs on this bus");
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        QVERIFY(QDir(m_selection.path()).mkdir(u"Trips"_s));
        const QMap<QString, QByteArray> files = selectionFiles();
        QCOMPARE(files.size(), fileCount);
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QVERIFY(writeFile(m_selection.filePath(u"Trips/"_s + file.key()), file.value()));
    }

    void printsItsMenuText()
    {
        QByteArray output;
        QCOMPARE(runShellverb({ u"--menu-text"_s }, &output), 0);
        QCOMPARE(output, QByteArray("Upload to my Vistrel account\n"));
        QCOMPARE(runShellverb({}), 2);
        QCOMPARE(runShellverb({ u"--help.txt"_s }), 2);
        // After "--" a name that starts with "--" is a file to upload (no agent here: status 1).
        QCOMPARE(runShellverb({ u"--"_s, u"--help.txt"_s }), 1);
    }

    void withoutAnAgentEndsQuietly()
    {
        // No agent on the bus and none the bus could start: nothing is shown and nothing waits.
        QByteArray output;
        QCOMPARE(runShellverb({ m_selection.filePath(u"Trips"_s) }, &output), 1);
        QVERIFY(output.isEmpty());
        QVERIFY(!agentRuns());
    }

    void aFolderArrivesInTheChosenFolder()
    {
        const QString failure = m_agent.start(m_service, m_folders, ann, password);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString uuid = m_agent.createFolder(u"Trips"_s);
        QVERIFY(!uuid.isEmpty());

        // A file manager may hand over a file: address.
        const QString folder = m_selection.filePath(u"Trips"_s);
        QCOMPARE(runShellverb({ QUrl::fromLocalFile(folder).toString() }), 0);
        UploadWindow* window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        // Each item is named after its file without the last extension.
        const QMap<QString, QByteArray> sent = selectionFiles();
        QStringList names;
        for (const GrabItem& item : window->job().items)
            names << item.name;
        QStringList readable;
        for (const QString& file : sent.keys())
            readable << (file.contains(u'.') ? file.left(file.lastIndexOf(u'.')) : file);
        names.sort();
        readable.sort();
        QCOMPARE(names, readable);
        QVERIFY(m_agent.pickFolder(*window, u"Trips"_s));
        QVERIFY(m_agent.uploadNow(window, u"shellverb-folder-upload"_s));

        const QString token = m_agent.session.token();
        QTRY_COMPARE_WITH_TIMEOUT(m_service.folderFiles(uuid, token).size(), fileCount, uploadTimeoutMs);
        QList<QByteArray> stored = m_service.folderFiles(uuid, token).values();
        QList<QByteArray> expected = sent.values();
        std::sort(stored.begin(), stored.end());
        std::sort(expected.begin(), expected.end());
        QVERIFY(stored == expected); // QCOMPARE would print 300 KB
        // A stored document is named as the item, with its file's extension again.
        const QString page = m_service.folderPage(uuid, token);
        for (const QString& file : sent.keys())
            QVERIFY2(page.contains(u"<h2>"_s + file + u"</h2>"_s), qPrintable(file));
    }
};

CONTROL_HOST_TEST_MAIN(ShellverbProgramTest)
#include "tst_shellverbprogram.moc"
