#include "filecollector.h"
#include "grabtarget.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

class FileCollectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void collectsTheSelection_data();
    void collectsTheSelection();
    void failedAgentCallsCancelOrStop();

private:
    // Makes the tree: "dir/" a folder, "name" a file holding its own name, "link->target" a
    // symbolic link, "many:N:dir" N files in dir.
    static void makeTree(const QDir& root, const QStringList& entries);
};

void FileCollectorTest::makeTree(const QDir& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (entry.startsWith(QLatin1String("many:"))) {
            const QStringList parts = entry.split(QLatin1Char(':'));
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

    const int handedOver = int(FileCollector::Outcome::HandedOver);
    const int tooMany = int(FileCollector::Outcome::TooManyFiles);
    const int noFiles = int(FileCollector::Outcome::NoFiles);
    const QString limit = QStringLiteral("Upload is limited to 500 files at a time.");
    const QString none
        = QStringLiteral("No files selected. Please select at least one file or folder that contains files.");

    QTest::newRow("exactly 500 files") << texts({ "many:500:big" }) << texts({ "big" }) << handedOver
                                       << texts({ "500 files" }) << QString();
    QTest::newRow("501 files") << texts({ "many:501:big" }) << texts({ "big" }) << tooMany << texts({ "501 files" })
                               << limit;
    QTest::newRow("500 files over two folders and one more file")
        << texts({ "many:250:a", "many:250:b", "c.txt" }) << texts({ "a", "b", "c.txt" }) << tooMany
        << texts({ "501 files" }) << limit;
    QTest::newRow("nested folders, selected folder's name left out")
        << texts({ "Trips/a.jpg", "Trips/Rome/b.jpg", "Trips/Rome/Forum/c.png" }) << texts({ "Trips" }) << handedOver
        << texts({ "a", "Rome > b", "Rome > Forum > c" }) << QString();
    QTest::newRow("hidden inside a folder skipped, selected directly uploaded")
        << texts({ "d/.secret.txt", "d/.cache/x.txt", "d/shown.txt" }) << texts({ "d", "d/.secret.txt" }) << handedOver
        << texts({ "shown", ".secret" }) << QString();
    QTest::newRow("extensions") << texts({ "archive.tar.gz", "README", "trailing.", ".profile" })
                                << texts({ "archive.tar.gz", "README", "trailing.", ".profile" }) << handedOver
                                << texts({ "archive.tar", "README", "trailing", ".profile" }) << QString();
    QTest::newRow("mixed files and folders keep the selection order")
        << texts({ "z.txt", "f/b.txt", "f/A.txt", "f/c/d.txt" }) << texts({ "z.txt", "f" }) << handedOver
        << texts({ "z", "A", "b", "c > d" }) << QString();
    QTest::newRow("a link cycle is walked once")
        << texts({ "top/in/file.txt", "top/in/back->..", "top/other->in" }) << texts({ "top" }) << handedOver
        << texts({ "in > file" }) << QString();
    QTest::newRow("a linked file and a linked folder are followed")
        << texts({ "real/r.txt", "sel/f.txt", "sel/lf->../real/r.txt", "sel/ld->../real" }) << texts({ "sel" })
        << handedOver << texts({ "f", "ld > r", "lf" }) << QString();
    QTest::newRow("only empty folders and hidden files")
        << texts({ "e/", "e/sub/", "e/.hidden" }) << texts({ "e" }) << noFiles << texts({}) << none;
    QTest::newRow("gone, dangling and special entries are not files")
        << texts({ "dangling->nowhere" }) << texts({ "missing.txt", "dangling", "/dev/null" }) << noFiles << texts({})
        << none;
}

void FileCollectorTest::collectsTheSelection()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, selection);
    QFETCH(int, outcome);
    QFETCH(QStringList, names);
    QFETCH(QString, message);

    QTemporaryDir root;
    makeTree(QDir(root.path()), tree);
    QStringList paths;
    for (const QString& entry : selection)
        paths.append(QDir(root.path()).filePath(entry));

    RecordingTarget target;
    FileCollector collector(target);
    QCOMPARE(int(collector.collect(paths)), outcome);

    if (names.size() == 1 && names[0].endsWith(QLatin1String(" files")))
        QCOMPARE(target.names.size(), names[0].section(QLatin1Char(' '), 0, 0).toInt());
    else
        QCOMPARE(target.names, names);
    for (const QString& path : std::as_const(target.paths))
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    QCOMPARE(target.messages, message.isEmpty() ? QStringList() : QStringList { message });
    const bool handed = outcome == int(FileCollector::Outcome::HandedOver);
    QCOMPARE(target.ended, handed ? 1 : 0);
    QCOMPARE(target.cancelled, handed ? 0 : 1);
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
