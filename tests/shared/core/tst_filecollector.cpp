#include "core/filecollector.h"
#include "core/grabtarget.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The agent's side of a collection as the walk sees it: what was added, how the job ended, what the
// user was told. The real agent is driven by the shellverb tests.
class RecordingTarget : public GrabTarget {
public:
    bool grabStart(qint32& grabId) override
    {
        grabId = 7;
        return startAnswer;
    }
    bool grabUrl(qint32 grabId, const QString& path, const QString& name) override
    {
        if (grabId == 7)
            names.append(name), paths.append(path);
        return true;
    }
    bool grabEnd(qint32 grabId) override
    {
        ended += grabId == 7;
        return endAnswer;
    }
    bool grabCancel(qint32 grabId) override
    {
        cancelled += grabId == 7;
        return true;
    }
    void inform(const QString& text) override { messages.append(text); }

    bool startAnswer = true;
    bool endAnswer = true;
    QStringList names;
    QStringList paths;
    QStringList messages;
    int ended = 0;
    int cancelled = 0;
};

static QStringList texts(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// Root reads every folder whatever its mode: while one of these lives, this process reads files
// as their modes say, as a user does.
class WithoutOverride {
public:
    WithoutOverride()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_saved = ::syscall(SYS_capget, &m_header, m_data) == 0;
        __user_cap_data_struct reduced[2] = { m_data[0], m_data[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (m_saved)
            ::syscall(SYS_capset, &m_header, reduced);
    }
    ~WithoutOverride()
    {
        if (m_saved)
            ::syscall(SYS_capset, &m_header, m_data);
    }

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_data[2] {};
    bool m_saved = false;
};

class FileCollectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void collectsTheSelection_data();
    void collectsTheSelection();
    void failedAgentCallsCancelOrStop();
    void leftOutMessageNamesTheFirst();

private:
    // Makes the tree: "dir/" a folder, "name" a file holding its own name, "link->target" a
    // symbolic link, "many:N:dir" N files in dir, "fifo:name" a named pipe, "locked:dir/" a folder
    // nobody may read, "bytes:dir:HEX" a file whose name is the bytes HEX, "deep:N:dir:NAME" N nested
    // folders NAME in dir with a file at the bottom (made a level at a time, beyond any path limit).
    static void makeTree(const QDir& root, const QStringList& entries);
};

void FileCollectorTest::makeTree(const QDir& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (entry.startsWith(QLatin1String("fifo:"))) {
            QVERIFY(::mkfifo(QFile::encodeName(root.filePath(parts[1])).constData(), 0600) == 0);
        } else if (entry.startsWith(QLatin1String("locked:"))) {
            QVERIFY(root.mkpath(parts[1]));
            QVERIFY(writeFile(root.filePath(parts[1] + QStringLiteral("/inside.txt")), "x"));
            QVERIFY(::chmod(QFile::encodeName(root.filePath(parts[1])).constData(), 0) == 0);
        } else if (entry.startsWith(QLatin1String("bytes:"))) {
            QVERIFY(root.mkpath(parts[1]));
            const QByteArray name
                = QFile::encodeName(root.filePath(parts[1])) + '/' + QByteArray::fromHex(parts[2].toLatin1());
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        } else if (entry.startsWith(QLatin1String("deep:"))) {
            QVERIFY(root.mkpath(parts[2]));
            int fd = ::open(QFile::encodeName(root.filePath(parts[2])).constData(), O_RDONLY | O_DIRECTORY);
            const QByteArray name = parts[3].toUtf8();
            for (int level = 0; level < parts[1].toInt() && fd >= 0; ++level) {
                QVERIFY(::mkdirat(fd, name.constData(), 0700) == 0);
                const int inner = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
                ::close(fd);
                fd = inner;
            }
            QVERIFY(fd >= 0);
            const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(file >= 0);
            ::close(file);
            ::close(fd);
        } else if (entry.startsWith(QLatin1String("many:"))) {
            QVERIFY(root.mkpath(parts[2]));
            for (int i = 0; i < parts[1].toInt(); ++i)
                QVERIFY(writeFile(
                    root.filePath(parts[2] + QStringLiteral("/f%1.txt").arg(i, 4, 10, QLatin1Char('0'))), "x"));
        } else if (entry.contains(QLatin1String("->"))) {
            const QStringList parts = entry.split(QStringLiteral("->"));
            QVERIFY(QFile::link(parts[1], root.filePath(parts[0])));
        } else if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(root.mkpath(entry));
        } else {
            QVERIFY(root.mkpath(QFileInfo(entry).path()));
            QVERIFY(writeFile(root.filePath(entry), entry.toUtf8()));
        }
    }
}

void FileCollectorTest::collectsTheSelection_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<int>("outcome");
    // The names handed to the agent in order, or "N files" when only their number matters.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");
    // What was left out, as "path below the root (reason)", in the order met.
    QTest::addColumn<QStringList>("leftOut");

    const int handedOver = int(FileCollector::Outcome::HandedOver);
    const int tooMany = int(FileCollector::Outcome::TooManyFiles);
    const int noFiles = int(FileCollector::Outcome::NoFiles);
    const QString limit = QStringLiteral("Upload is limited to 500 files at a time.");
    const QString none
        = QStringLiteral("No files selected. Please select at least one file or folder that contains files.");

    QTest::newRow("exactly 500 files") << texts({ "many:500:big" }) << texts({ "big" }) << handedOver
                                       << texts({ "500 files" }) << QString() << QStringList();
    QTest::newRow("501 files") << texts({ "many:501:big" }) << texts({ "big" }) << tooMany << texts({ "501 files" })
                               << limit << QStringList();
    QTest::newRow("500 files over two folders and one more file")
        << texts({ "many:250:a", "many:250:b", "c.txt" }) << texts({ "a", "b", "c.txt" }) << tooMany
        << texts({ "501 files" }) << limit << QStringList();
    QTest::newRow("nested folders, selected folder's name left out")
        << texts({ "Trips/a.jpg", "Trips/Rome/b.jpg", "Trips/Rome/Forum/c.png" }) << texts({ "Trips" }) << handedOver
        << texts({ "a", "Rome > b", "Rome > Forum > c" }) << QString() << QStringList();
    QTest::newRow("hidden inside a folder skipped, selected directly uploaded")
        << texts({ "d/.secret.txt", "d/.cache/x.txt", "d/shown.txt" }) << texts({ "d", "d/.secret.txt" }) << handedOver
        << texts({ "shown", ".secret" }) << QString() << QStringList();
    QTest::newRow("extensions") << texts({ "archive.tar.gz", "README", "trailing.", ".profile" })
                                << texts({ "archive.tar.gz", "README", "trailing.", ".profile" }) << handedOver
                                << texts({ "archive.tar", "README", "trailing", ".profile" }) << QString()
                                << QStringList();
    QTest::newRow("mixed files and folders keep the selection order")
        << texts({ "z.txt", "f/b.txt", "f/A.txt", "f/c/d.txt" }) << texts({ "z.txt", "f" }) << handedOver
        << texts({ "z", "A", "b", "c > d" }) << QString() << QStringList();
    QTest::newRow("a link cycle is walked once")
        << texts({ "top/in/file.txt", "top/in/back->..", "top/other->in" }) << texts({ "top" }) << handedOver
        << texts({ "in > file" }) << QString() << QStringList();
    QTest::newRow("a linked file and a linked folder are followed")
        << texts({ "real/r.txt", "sel/f.txt", "sel/lf->../real/r.txt", "sel/ld->../real" }) << texts({ "sel" })
        << handedOver << texts({ "f", "ld > r", "lf" }) << QString() << QStringList();
    QTest::newRow("only empty folders and hidden files")
        << texts({ "e/", "e/sub/", "e/.hidden" }) << texts({ "e" }) << noFiles << texts({}) << none << QStringList();
    QTest::newRow("gone, dangling and special entries are not files")
        << texts({ "dangling->nowhere" }) << texts({ "missing.txt", "dangling", "/dev/null" }) << noFiles << texts({})
        << none << texts({ "missing.txt (not found)", "dangling (a link to nothing)", "/dev/null (not a file)" });
    QTest::newRow("special files and links to them inside a folder are left out and told")
        << texts({ "d/ok.txt", "d/null->/dev/null", "d/zero->/dev/zero", "fifo:d/pipe.jpg", "d/gone->nowhere",
               "d/.hidden->/dev/null" })
        << texts({ "d" }) << handedOver << texts({ "ok" }) << QString()
        << texts({ "d/gone (a link to nothing)", "d/null (not a file)", "d/pipe.jpg (not a file)",
               "d/zero (not a file)" });
    QTest::newRow("a name that is not UTF-8 is left out and told")
        << texts({ "d/ok.txt", "bytes:d:ff2e747874", "bytes:d/sub:6e6f74c3" }) << texts({ "d" }) << handedOver
        << texts({ "ok" }) << QString()
        << texts({ "d/\xEF\xBF\xBD.txt (the name is not UTF-8)", "d/sub/not\xEF\xBF\xBD (the name is not UTF-8)" });
    QTest::newRow("an unreadable sub-folder is left out and told")
        << texts({ "d/ok.txt", "locked:d/private" }) << texts({ "d" }) << handedOver << texts({ "ok" }) << QString()
        << texts({ "d/private (cannot be read)" });
    QTest::newRow("a path over the system's limit is left out and told")
        << QStringList { QStringLiteral("d/ok.txt"), QStringLiteral("deep:20:d:") + QString(250, QLatin1Char('L')) }
        << texts({ "d" }) << handedOver << texts({ "ok" }) << QString()
        << QStringList { QStringLiteral("d/L*L (the path is too long)") };
    QTest::newRow("a deep tree is walked to its bottom")
        << texts({ "deep:1499:.:t" }) << texts({ "t" }) << handedOver
        << QStringList { QStringList(1498, QStringLiteral("t")).join(QStringLiteral(" > "))
               + QStringLiteral(" > bottom") }
        << QString() << QStringList();
}

void FileCollectorTest::collectsTheSelection()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, selection);
    QFETCH(int, outcome);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    QFETCH(QStringList, leftOut);

    QTemporaryDir root;
    makeTree(QDir(root.path()), tree);
    QStringList paths;
    for (const QString& entry : selection)
        paths.append(QDir(root.path()).filePath(entry));

    RecordingTarget target;
    FileCollector collector(target);
    {
        const WithoutOverride asAUser;
        QCOMPARE(int(collector.collect(paths)), outcome);
    }

    if (names.size() == 1 && names[0].endsWith(QLatin1String(" files")))
        QCOMPARE(target.names.size(), names[0].section(QLatin1Char(' '), 0, 0).toInt());
    else
        QCOMPARE(target.names, names);
    for (const QString& path : std::as_const(target.paths))
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));

    // What was left out: every entry with its reason ("*" stands for any text), and the user told.
    QStringList met;
    for (const FileCollector::LeftOut& entry : collector.leftOut()) {
        const QString below = entry.path.startsWith(root.path() + QLatin1Char('/'))
            ? entry.path.mid(root.path().size() + 1)
            : entry.path;
        met << QStringLiteral("%1 (%2)").arg(below, FileCollector::leftOutReason(entry.reason));
    }
    QCOMPARE(met.size(), leftOut.size());
    for (qsizetype i = 0; i < met.size(); ++i) {
        const QString pattern
            = QRegularExpression::escape(leftOut[i]).replace(QStringLiteral("\\*"), QStringLiteral(".*"));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(met[i]).hasMatch(),
            qPrintable(met[i]));
    }
    const QString leftOutText = FileCollector::leftOutMessage(collector.leftOut());
    QStringList told;
    if (!message.isEmpty())
        told << (outcome == int(FileCollector::Outcome::NoFiles) && !leftOutText.isEmpty()
                ? message + QStringLiteral("\n\n") + leftOutText
                : message);
    else if (!leftOutText.isEmpty())
        told << leftOutText;
    QCOMPARE(target.messages, told);
    const bool handed = outcome == int(FileCollector::Outcome::HandedOver);
    QCOMPARE(target.ended, handed ? 1 : 0);
    QCOMPARE(target.cancelled, handed ? 0 : 1);
    // Trees beyond the path limit are more than QTemporaryDir removes.
    QProcess::execute(QStringLiteral("rm"), { QStringLiteral("-rf"), root.path() });
}

void FileCollectorTest::leftOutMessageNamesTheFirst()
{
    using Reason = FileCollector::Reason;
    QCOMPARE(FileCollector::leftOutMessage({}), QString());
    QCOMPARE(FileCollector::leftOutMessage(
                 { { QStringLiteral("/a/pipe"), Reason::NotAFile }, { QStringLiteral("/a/b"), Reason::Unreadable } }),
        QStringLiteral("2 files were left out: /a/pipe (not a file), /a/b (cannot be read)"));
    QList<FileCollector::LeftOut> many;
    for (int i = 0; i < 12; ++i)
        many.append({ QStringLiteral("/f%1").arg(i), Reason::Missing });
    const QString text = FileCollector::leftOutMessage(many);
    QVERIFY2(text.startsWith(QStringLiteral("12 files were left out: /f0 (not found), ")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("/f9 (not found), …")), qPrintable(text));
}

void FileCollectorTest::failedAgentCallsCancelOrStop()
{
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath(QStringLiteral("a.txt")), "a"));
    const QStringList selection { root.filePath(QStringLiteral("a.txt")) };

    RecordingTarget refusesStart;
    refusesStart.startAnswer = false;
    QCOMPARE(FileCollector(refusesStart).collect(selection), FileCollector::Outcome::NotStarted);
    QVERIFY(refusesStart.names.isEmpty() && refusesStart.messages.isEmpty());
    QCOMPARE(refusesStart.cancelled + refusesStart.ended, 0);

    RecordingTarget refusesEnd;
    refusesEnd.endAnswer = false;
    QCOMPARE(FileCollector(refusesEnd).collect(selection), FileCollector::Outcome::NotHandedOver);
    QCOMPARE(refusesEnd.cancelled, 1);
    QVERIFY(refusesEnd.messages.isEmpty());
}

QTEST_GUILESS_MAIN(FileCollectorTest)
#include "tst_filecollector.moc"
