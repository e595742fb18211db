// The files the install fills in with its prefix (desktop entries, the file managers' entries, the
// bus's activation file, the Nautilus extension and the classes file), configured by the install's
// own CMake functions for prefixes with characters those files quote, and read back by their readers.
#include "desktopentry/desktopentry.h"
#include "desktopentry/execline.h"
#include "settings/installprefix.h"
#include "settings/settingsinifile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QStringList templates { u"vistrel-deskagent.desktop.in"_s, u"vistrel-upload.desktop.in"_s,
    u"vistrel-upload.nemo_action.in"_s, u"deskagent.PollingClient.service.in"_s, u"vistrel_upload.py.in"_s,
    u"classes.conf.in"_s };

// Runs the install's configure step for every template into `folder` as if installed under `prefix`.
bool configureAll(const QString& prefix, const QString& folder)
{
    const QString packaging = QStringLiteral(VISTREL_SOURCE_DIR "/packaging/");
    QString script = u"include(\"%1installpaths.cmake\")\nset(PREFIX \"$ENV{VISTREL_TEST_PREFIX}\")\n"_s.arg(packaging);
    for (const QString& name : templates)
        script += u"vistrel_configure_installed(\"%1%2\" \"%3/%4\" \"${PREFIX}\")\n"_s.arg(
            packaging, name, folder, name.chopped(3));
    QFile file(folder + u"/configure.cmake"_s);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
        return false;
    file.close();
    QProcess cmake;
    // The prefix travels in the environment, so no quoting of the command line stands in between.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VISTREL_TEST_PREFIX"_s, prefix);
    cmake.setProcessEnvironment(environment);
    cmake.start(u"cmake"_s, { u"-P"_s, file.fileName() });
    return cmake.waitForFinished(60000) && cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The raw value of the file's Exec line, as it stands in the file.
QString execValue(const QString& path)
{
    const QRegularExpressionMatch match
        = QRegularExpression(u"^Exec=(.*)$"_s, QRegularExpression::MultilineOption).match(readText(path));
    return match.hasMatch() ? match.captured(1) : QString();
}

// The command an Exec value starts for `address`, as the desktop's entry reader expands it.
QStringList commandOf(const QString& exec, const QString& address, const QString& folder)
{
    const QString path = folder + u"/probe.desktop"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("[Desktop Entry]\nType=Application\nExec=" + exec.toUtf8() + '\n');
    file.close();
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
    return entry ? entry->command(address) : QStringList();
}

} // namespace

class TestInstalledEntries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entriesNameTheInstalledPrograms_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("plain") << u"/usr"_s;
        QTest::newRow("space and percent") << u"/home/u/program 100% folder"_s;
        QTest::newRow("quotes and escapes") << QStringLiteral(R"(/opt/a "b" \c $d `e` 'f' %u;g,h)");
    }

    void entriesNameTheInstalledPrograms()
    {
        QFETCH(QString, prefix);
        QTemporaryDir folder;
        QVERIFY(configureAll(prefix, folder.path()));
        const QString agent = prefix + u"/bin/deskagent"_s;
        const QString verb = prefix + u"/bin/shellverb"_s;

        const std::optional<DesktopEntry> application
            = DesktopEntry::read(folder.filePath(u"vistrel-deskagent.desktop"_s));
        QVERIFY(application);
        QCOMPARE(application->command(), QStringList({ agent, u"-show"_s }));

        // The file managers' actions hand over the selected files.
        const QString file = u"file:///tmp/a%20b"_s;
        for (const QString& name : { u"vistrel-upload.desktop"_s, u"vistrel-upload.nemo_action"_s })
            QCOMPARE(commandOf(execValue(folder.filePath(name)), file, folder.path()),
                QStringList({ verb, u"--"_s, u"/tmp/a b"_s }));

        // The bus reads its Exec value with a shell's quoting and no field codes.
        QCOMPARE(ExecLine::split(execValue(folder.filePath(u"deskagent.PollingClient.service"_s))),
            std::optional<QStringList>(QStringList { agent }));

        QProcess python;
        python.start(u"python3"_s,
            { u"-c"_s,
                u"import ast, sys\n"
                "tree = ast.parse(open(sys.argv[1], encoding='utf-8').read())\n"
                "print(next(n.value.value for n in tree.body if isinstance(n, ast.Assign) and n.targets[0].id == "
                "'PROGRAM'), end='')"_s,
                folder.filePath(u"vistrel_upload.py"_s) });
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()), verb);

        const SettingsIniFile classes(readText(folder.filePath(u"classes.conf"_s)).toUtf8());
        QCOMPARE(classes.text(u"itemsheet.ShareFileUI/Library/@"_s),
            std::optional<QString>(u"text:"_s + InstallPrefix::libraryFolderFor(prefix) + u"/libitemsheet.so"_s));
    }
};

QTEST_GUILESS_MAIN(TestInstalledEntries)
#include "tst_installedentries.moc"
