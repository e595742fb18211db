/*
 * Runs the settings command-line tool as a child process and checks its exit codes, its output and
 * the files it leaves. Before each run, init makes a new SettingsSandbox. The child inherits the
 * test's environment, including variables the test sets itself. SettingsHive reads the hive files
 * back to show that the tool writes where the programs read. Exit code 0 means success, 1 a
 * missing value or a failed write, and 2 a usage error reported with the usage text on standard
 * error.
 */
#include "settings/settingshive.h"
#include "settingssandbox.h"
#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {
// Keys are given to the tool with backslashes; a slash in a key is a usage error, as a row below
// expects.
const QString serviceKey = QStringLiteral("Software\\Norvane\\Vistrel\\ServiceAddress");

// The result of one run; exitCode stays -1 when the process did not finish normally, which no test
// accepts.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};
}

class TestVistrelConfig : public QObject {
    Q_OBJECT

private:
    // Replaced in init, so each run starts from a new sandbox, and the previous one is destroyed
    // when it is replaced.
    std::unique_ptr<SettingsSandbox> m_sandbox;

    QString path(const QString& name) const { return m_sandbox->filePath(name); }

    Run run(const QStringList& arguments) const
    {
        QProcess process;
        // The tool is found through VISTREL_BIN_DIR, which init requires to be set.
        process.setProgram(qEnvironmentVariable("VISTREL_BIN_DIR") + QStringLiteral("/vistrel-config"));
        process.setArguments(arguments);
        // Passing the current environment hands the child any variable set with qputenv, such as
        // the machine file path in failedWriteLeavesTheFileAlone.
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start();
        // After 30 seconds or a crash the run yields the default Run, so exit-code checks fail
        // instead of waiting.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
            return {};
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }

private Q_SLOTS:
    // Qt Test calls init before each test function and once per data row, so no run sees files
    // left by another.
    void init()
    {
        QVERIFY(!qEnvironmentVariableIsEmpty("VISTREL_BIN_DIR"));
        m_sandbox = std::make_unique<SettingsSandbox>();
        QVERIFY(m_sandbox->isValid());
    }

    void setGetDelete_data()
    {
        QTest::addColumn<QStringList>("location");
        QTest::addColumn<QStringList>("value");
        QTest::addColumn<QString>("printed");

        // location is an optional hive option, the key and an optional value name; value is a type
        // option and its argument; printed is what get must write before its line break.
        QTest::newRow("service host") << QStringList { QStringLiteral("--machine"), serviceKey }
                                      << QStringList { QStringLiteral("--text"), QStringLiteral("127.0.0.1") }
                                      << QStringLiteral("127.0.0.1");
        QTest::newRow("service port") << QStringList { QStringLiteral("--machine"), serviceKey, QStringLiteral("Port") }
                                      << QStringList { QStringLiteral("--number"), QStringLiteral("8080") }
                                      << QStringLiteral("8080");
        // With no hive option, the tool's default hive is used. The number is kept as 32-bit
        // unsigned, so -1 reads back as 4294967295, that is 2^32 - 1.
        QTest::newRow("negative number") << QStringList { serviceKey, QStringLiteral("N") }
                                         << QStringList { QStringLiteral("--number"), QStringLiteral("-1") }
                                         << QStringLiteral("4294967295");
        // Hex given in capitals is printed back in lowercase.
        QTest::newRow("binary") << QStringList { QStringLiteral("--user"), QStringLiteral("Software\\Norvane\\Vistrel"),
            QStringLiteral("Service_PSK") }
                                << QStringList { QStringLiteral("--binary-hex"), QStringLiteral("00FF10") }
                                << QStringLiteral("00ff10");
        // The text starts with a dash but follows --text, so it must be taken as the value and not
        // as an option; the comma, the space and the non-ASCII letter must also survive.
        QTest::newRow("text starting with a dash")
            << QStringList { QStringLiteral("--classes"), QStringLiteral("Windows Media\\WMSDK\\VideoEncode"),
                   QStringLiteral("WMV1") }
            << QStringList { QStringLiteral("--text"), QStringLiteral("-x, y ü") } << QStringLiteral("-x, y ü");
    }

    void setGetDelete()
    {
        QFETCH(QStringList, location);
        QFETCH(QStringList, value);
        QFETCH(QString, printed);

        const Run set = run(QStringList { QStringLiteral("set") } + location + value);
        QCOMPARE(set.exitCode, 0);
        QCOMPARE(set.err, QString());

        const Run got = run(QStringList { QStringLiteral("get") } + location);
        QCOMPARE(got.exitCode, 0);
        QCOMPARE(got.out, printed + QLatin1Char('\n'));

        // After delete, get exits with 1, prints nothing on standard output and explains on
        // standard error; a second delete also exits with 1, as nothing is left to remove.
        QCOMPARE(run(QStringList { QStringLiteral("delete") } + location).exitCode, 0);
        const Run gone = run(QStringList { QStringLiteral("get") } + location);
        QCOMPARE(gone.exitCode, 1);
        QCOMPARE(gone.out, QString());
        QVERIFY(!gone.err.isEmpty());
        QCOMPARE(run(QStringList { QStringLiteral("delete") } + location).exitCode, 1);
    }

    // set without a value name stores the key's default value, which SettingsHive reads with an
    // empty name; writing with --machine must not create the user file.
    void writesWhereTheProgramsRead()
    {
        QCOMPARE(run({ QStringLiteral("set"), QStringLiteral("--machine"), serviceKey, QStringLiteral("Port"),
                         QStringLiteral("--number"), QStringLiteral("8080") })
                     .exitCode,
            0);
        QCOMPARE(run({ QStringLiteral("set"), QStringLiteral("--machine"), serviceKey, QStringLiteral("--text"),
                         QStringLiteral("127.0.0.1") })
                     .exitCode,
            0);
        const SettingsHive machine(SettingsHive::Hive::Machine);
        QCOMPARE(machine.number(serviceKey, QStringLiteral("Port")), std::optional<quint32>(8080));
        QCOMPARE(machine.text(serviceKey, QString()), std::optional(QStringLiteral("127.0.0.1")));
        QVERIFY(!QFile::exists(SettingsHive::filePath(SettingsHive::Hive::User)));
    }

    // Every row is a command line the tool must reject as a usage error before touching any file.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");

        const QString key = serviceKey;
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("no key") << QStringList { QStringLiteral("get") };
        QTest::newRow("unknown command") << QStringList { QStringLiteral("copy"), key };
        QTest::newRow("too many names") << QStringList { QStringLiteral("get"), key, QStringLiteral("a"),
            QStringLiteral("b") };
        QTest::newRow("unknown option") << QStringList { QStringLiteral("get"), QStringLiteral("--system"), key };
        QTest::newRow("two hives") << QStringList { QStringLiteral("get"), QStringLiteral("--user"),
            QStringLiteral("--machine"), key };
        QTest::newRow("set without value") << QStringList { QStringLiteral("set"), key, QStringLiteral("Port") };
        QTest::newRow("set with two values") << QStringList { QStringLiteral("set"), key, QStringLiteral("--number"),
            QStringLiteral("1"), QStringLiteral("--text"), QStringLiteral("1") };
        QTest::newRow("get with value") << QStringList { QStringLiteral("get"), key, QStringLiteral("--number"),
            QStringLiteral("1") };
        QTest::newRow("not a number") << QStringList { QStringLiteral("set"), key, QStringLiteral("--number"),
            QStringLiteral("80x") };
        // 4294967296 is 2^32, one past the largest 32-bit unsigned number.
        QTest::newRow("number too large")
            << QStringList { QStringLiteral("set"), key, QStringLiteral("--number"), QStringLiteral("4294967296") };
        QTest::newRow("odd hex") << QStringList { QStringLiteral("set"), key, QStringLiteral("--binary-hex"),
            QStringLiteral("abc") };
        QTest::newRow("not hex") << QStringList { QStringLiteral("set"), key, QStringLiteral("--binary-hex"),
            QStringLiteral("zz") };
        QTest::newRow("slash in key") << QStringList { QStringLiteral("set"), QStringLiteral("Software/Norvane"),
            QStringLiteral("--text"), QStringLiteral("x") };
        QTest::newRow("missing option value") << QStringList { QStringLiteral("set"), key, QStringLiteral("--text") };
        QTest::newRow("controls with a key") << QStringList { QStringLiteral("controls"), key };
        QTest::newRow("controls with a hive")
            << QStringList { QStringLiteral("controls"), QStringLiteral("--classes") };
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);

        const Run result = run(arguments);
        // Usage errors exit with 2, apart from the 1 used for a missing value or failed write, and
        // neither hive file may exist afterwards.
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.err.contains(QStringLiteral("Usage: vistrel-config")));
        QVERIFY(!QFile::exists(SettingsHive::filePath(SettingsHive::Hive::User)));
        QVERIFY(!QFile::exists(SettingsHive::filePath(SettingsHive::Hive::Machine)));
    }

    void controlsListsTheLibrariesOfTheClassesFile()
    {
        // With no classes file yet, controls lists nothing and still succeeds.
        const Run none = run({ QStringLiteral("controls") });
        QCOMPARE(none.exitCode, 0);
        QCOMPARE(none.out, QString());

        // Each entry is a key in the classes hive and the text set for it; only keys whose last
        // part is Library are control entries, so the last two must not be listed.
        const QStringList entries[] = {
            { QStringLiteral("vistreltest.Sample.1\\Library"), QStringLiteral("/opt/vistrel/lib/sample.so") },
            { QStringLiteral("VistrelTest.Sample\\Library"), QStringLiteral("/opt/vistrel/lib/sample.so") },
            { QStringLiteral("markupdesk.Editor.1\\Library"), QStringLiteral("/opt/vistrel/lib/libmarkup desk.so") },
            // Keys of the classes file that are no control entries.
            { QStringLiteral("Windows Media\\WMSDK\\VideoEncode"), QStringLiteral("-x") },
            { QStringLiteral("other.Thing.1\\Server"), QStringLiteral("/opt/vistrel/lib/other.so") },
        };
        for (const QStringList& entry : entries)
            QCOMPARE(run({ QStringLiteral("set"), QStringLiteral("--classes"), entry.at(0), QStringLiteral("--text"),
                             entry.at(1) })
                         .exitCode,
                0);

        const Run listed = run({ QStringLiteral("controls") });
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.err, QString());
        // Each line holds the key without its Library part, a tab and the text, spaces kept. Lines
        // are ordered without regard to case: the m entry comes first, and the capitalized Sample
        // entry precedes the longer lowercase one, of which it is a prefix when case is ignored,
        // though a case-sensitive order would put the capital V first.
        QCOMPARE(listed.out,
            QStringLiteral("markupdesk.Editor.1\t/opt/vistrel/lib/libmarkup desk.so\n"
                           "VistrelTest.Sample\t/opt/vistrel/lib/sample.so\n"
                           "vistreltest.Sample.1\t/opt/vistrel/lib/sample.so\n"));
    }

    void helpIsNotAnError()
    {
        // --help is answered on standard output with exit code 0, unlike the usage errors.
        const Run result = run({ QStringLiteral("--help") });
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.startsWith(QStringLiteral("Usage: vistrel-config")));
    }

    // Each row writes a hive file by hand, runs set with arguments, and expects the exact bytes of
    // after.
    void setKeepsTheFileLineForLine_data()
    {
        QTest::addColumn<SettingsHive::Hive>("hive");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("# comment in the machine file")
            << SettingsHive::Hive::Machine
            << QByteArray("# machine settings\n[Software]\nNorvane\\Vistrel\\ServiceAddress\\Port=number:80\n")
            << QStringList { QStringLiteral("--machine"), serviceKey, QStringLiteral("Port"),
                   QStringLiteral("--number"), QStringLiteral("8080") }
            << QByteArray("# machine settings\n[Software]\nNorvane\\Vistrel\\ServiceAddress\\Port=number:8080\n");
        // set without a value name writes the default value under the name "@", escaped as %40,
        // after the section's last value line and before the blank line and closing comment.
        QTest::newRow("; comments and blank lines in the machine file")
            << SettingsHive::Hive::Machine
            << QByteArray("; about\n\n[Software]\n; the port\nNorvane\\Vistrel\\ServiceAddress\\Port=number:80\n\n"
                          "; end\n")
            << QStringList { QStringLiteral("--machine"), serviceKey, QStringLiteral("--text"),
                   QStringLiteral("127.0.0.1") }
            << QByteArray("; about\n\n[Software]\n; the port\nNorvane\\Vistrel\\ServiceAddress\\Port=number:80\n"
                          "Norvane\\Vistrel\\ServiceAddress\\%40=text:127.0.0.1\n\n; end\n");
        // The key's line is rewritten in place, and the line without '=' after it stays.
        QTest::newRow("stray line in the user file")
            << SettingsHive::Hive::User
            << QByteArray("[Software]\nNorvane\\Vistrel\\Settings\\Service_User=text:a@b.test\nstray line\n")
            << QStringList { QStringLiteral("--user"), QStringLiteral("Software\\Norvane\\Vistrel\\Settings"),
                   QStringLiteral("Service_User"), QStringLiteral("--text"), QStringLiteral("c@d.test") }
            << QByteArray("[Software]\nNorvane\\Vistrel\\Settings\\Service_User=text:c@d.test\nstray line\n");
    }

    void setKeepsTheFileLineForLine()
    {
        QFETCH(SettingsHive::Hive, hive);
        QFETCH(QByteArray, before);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, after);

        const QString file = SettingsHive::filePath(hive);
        // The hive file's folder is made first in case it does not exist; mkpath also succeeds
        // when it already does.
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(writeFile(file, before));

        const Run set = run(QStringList { QStringLiteral("set") } + arguments);
        QCOMPARE(set.err, QString());
        QCOMPARE(set.exitCode, 0);
        QCOMPARE(readAll(file), after);
        // The value reads back as written.
        const Run got = run(QStringList { QStringLiteral("get") } + arguments.first(arguments.size() - 2));
        QCOMPARE(got.exitCode, 0);
        QCOMPARE(got.out, arguments.last() + QLatin1Char('\n'));
    }

    void failedWriteLeavesTheFileAlone_data()
    {
        QTest::addColumn<QString>("machineFile");
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("readOnly");

        // blocker is created as a plain file below, so a machine file inside it cannot be made.
        QTest::newRow("folder is a file")
            << QStringLiteral("blocker/machine.conf") << QByteArray() << serviceKey << false;
        // No file of its own name with a suffix fits beside it: neither the lock nor the new text.
        QTest::newRow("no room for the new text beside the file")
            << QString(250, QLatin1Char('m')) << QByteArray("# kept\n[Software]\n") << serviceKey << false;
        // The key lies outside [Software], so its new section would follow the unclosed quote, and
        // the tool must not write.
        QTest::newRow("file ending inside quotes")
            << QStringLiteral("machine.conf") << QByteArray("# kept\n[Software]\nx=\"open\n")
            << QStringLiteral("Other\\Key") << false;
        QTest::newRow("read-only file") << QStringLiteral("machine.conf") << QByteArray("# kept\n[Software]\n")
                                        << serviceKey << true;
    }

    void failedWriteLeavesTheFileAlone()
    {
        QFETCH(QString, machineFile);
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(bool, readOnly);

        // The superuser can write files without write permission, so the read-only row would not
        // fail for it.
        if (readOnly && ::geteuid() == 0)
            QSKIP("the superuser writes read-only files");
        // The blocker file is made for every row, though only the first row puts the machine file
        // under it.
        QVERIFY(writeFile(path(QStringLiteral("blocker")), QByteArray()));
        const QString file = path(machineFile);
        // The tool takes the machine file path from this variable, and run passes it to the child
        // through the environment; encodeName converts the path to the local file-name encoding.
        qputenv("VISTREL_MACHINE_CONF", QFile::encodeName(file));
        if (!content.isEmpty())
            QVERIFY(writeFile(file, content));
        if (readOnly)
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

        const Run result = run({ QStringLiteral("set"), QStringLiteral("--machine"), key, QStringLiteral("--text"),
            QStringLiteral("127.0.0.1") });
        // A failed write exits with 1, and standard error must contain "could not write" and the
        // file's path.
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.err.contains(QStringLiteral("could not write")));
        QVERIFY(result.err.contains(file));
        // No file may appear where none was, and an existing file must keep its bytes.
        if (content.isEmpty())
            QVERIFY(!QFile::exists(file));
        else
            QCOMPARE(readAll(file), content);
    }
};

QTEST_GUILESS_MAIN(TestVistrelConfig)
#include "tst_vistrelconfig.moc"
