// Desktop-entry files: the Exec line's words, an application's command, the autostart entry and the
// bus's activation file, all read and written through the one desktop-entry reader and writer.
#include "desktopentry/autostartentry.h"
#include "desktopentry/dbusactivationfile.h"
#include "desktopentry/desktopentry.h"
#include "desktopentry/desktopentryfile.h"
#include "desktopentry/execline.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

// Registers the optional list type so QTest can carry it as a column; an empty optional marks an
// Exec line that split rejects.
Q_DECLARE_METATYPE(std::optional<QStringList>)

class TestDesktopEntry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void execLineWords_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<std::optional<QStringList>>("words");

        // Wraps the words in an engaged optional, so a row with one word still differs from a
        // rejected line.
        const auto words = [](std::initializer_list<const char*> list) {
            QStringList result;
            for (const char* word : list)
                result.append(QString::fromUtf8(word));
            return std::optional<QStringList>(result);
        };
        QTest::newRow("plain") << QStringLiteral("firefox %u") << words({ "firefox", "%u" });
        QTest::newRow("blanks and tabs") << QStringLiteral("  a \t b  ") << words({ "a", "b" });
        QTest::newRow("quoted path") << QStringLiteral("\"/opt/My Browser/browser\" --x %U")
                                     << words({ "/opt/My Browser/browser", "--x", "%U" });
        QTest::newRow("escapes in quotes")
            << QStringLiteral("\"a \\\"b\\\" \\$c \\\\d \\`e\\`\"") << words({ "a \"b\" $c \\d `e`" });
        QTest::newRow("other backslash in quotes stays") << QStringLiteral("\"a\\qb\"") << words({ "a\\qb" });
        QTest::newRow("backslash outside quotes") << QStringLiteral("a\\ b") << words({ "a b" });
        QTest::newRow("single quotes") << QStringLiteral("sh -c 'a \"b\" c'") << words({ "sh", "-c", "a \"b\" c" });
        // A quoted empty word is kept as an empty string, while plain blanks only separate words.
        QTest::newRow("empty quoted word") << QStringLiteral("prog \"\"") << words({ "prog", "" });
        // An open quote, a trailing backslash or a blank line gives no list at all rather than a
        // partial one.
        QTest::newRow("open double quote") << QStringLiteral("prog \"a b") << std::optional<QStringList>();
        QTest::newRow("open single quote") << QStringLiteral("prog 'a") << std::optional<QStringList>();
        QTest::newRow("trailing backslash") << QStringLiteral("prog a\\") << std::optional<QStringList>();
        QTest::newRow("empty") << QStringLiteral("  ") << std::optional<QStringList>();
    }

    void execLineWords()
    {
        QFETCH(QString, exec);
        QFETCH(std::optional<QStringList>, words);
        QCOMPARE(ExecLine::split(exec), words);
    }

    void desktopEntryCommand_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("command");

        // The address holds a space, which would show up if the substituted address were split
        // again. The file URL holds %20, so %f must decode it to "/tmp/my page.htm".
        const QString page = QStringLiteral("http://example.com/a b");
        const QString file = QStringLiteral("file:///tmp/my%20page.htm");
        QTest::newRow("url code") << QByteArray("Exec=prog %u") << page << QStringList { u"prog"_s, page };
        QTest::newRow("url list code") << QByteArray("Exec=prog --x %U") << page
                                       << QStringList { u"prog"_s, u"--x"_s, page };
        // With no field code, the address is appended as the last word.
        QTest::newRow("no code adds the address") << QByteArray("Exec=prog") << page << QStringList { u"prog"_s, page };
        QTest::newRow("file code takes the local path")
            << QByteArray("Exec=prog %f") << file << QStringList { u"prog"_s, u"/tmp/my page.htm"_s };
        QTest::newRow("code inside a word")
            << QByteArray("Exec=prog --url=%u") << page << QStringList { u"prog"_s, u"--url="_s + page };
        // "%i" becomes two words, --icon and the Icon value, "%c" becomes the Name value, and "%%"
        // becomes "%". That gives prog, --icon, web-icon, --class=Web, 100%, page.
        QTest::newRow("icon, name, percent")
            << QByteArray("Name=Web\nIcon=web-icon\nExec=prog %i --class=%c 100%% %u") << page
            << QStringList { u"prog"_s, u"--icon"_s, u"web-icon"_s, u"--class=Web"_s, u"100%"_s, page };
        // With no Icon key, %i disappears without leaving an empty word.
        QTest::newRow("icon code without icon")
            << QByteArray("Exec=prog %i %u") << page << QStringList { u"prog"_s, page };
        QTest::newRow("deprecated codes")
            << QByteArray("Exec=prog %d %m %u") << page << QStringList { u"prog"_s, page };
        // The file holds Exec="my\sprog" %u; the value escape \s becomes a space before the line
        // is split, so the quoted word is "my prog".
        QTest::newRow("string escapes first")
            << QByteArray("Exec=\"my\\sprog\" %u") << page << QStringList { u"my prog"_s, page };
        // An unknown code makes the whole command empty instead of being skipped.
        QTest::newRow("unknown code") << QByteArray("Exec=prog %z %u") << page << QStringList();
        QTest::newRow("no Exec line") << QByteArray("Name=Web") << page << QStringList();
        // Only the [Desktop Entry] group is read; the Exec line of a later action group is
        // ignored.
        QTest::newRow("other groups are not read")
            << QByteArray("Exec=prog %u\n[Desktop Action window]\nExec=other --new-window %u") << page
            << QStringList { u"prog"_s, page };
        // An address that begins with "--" gives no command, so it is never passed to the program
        // as an option.
        QTest::newRow("address that reads as an option")
            << QByteArray("Exec=prog %u") << QStringLiteral("--new-instance") << QStringList();
    }

    void desktopEntryCommand()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, address);
        QFETCH(QStringList, command);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("entry.desktop")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The row's lines are appended after Type=Application, so they fall inside the [Desktop
        // Entry] group unless they open another group.
        file.write("# test entry\n[Desktop Entry]\nType=Application\n" + entry + "\n");
        file.close();

        // read returns no entry when it fails, so it is checked before being dereferenced.
        const std::optional<DesktopEntry> read = DesktopEntry::read(file.fileName());
        QVERIFY(read);
        QCOMPARE(read->command(address), command);
    }

    void autostartToggles()
    {
        QTemporaryDir folder;
        AutostartEntry entry(QStringLiteral("/opt/vistrel/bin/deskagent"), folder.path());
        // In an empty folder there is no file yet, and that counts as off.
        QVERIFY(!entry.isOn());
        QVERIFY(entry.toggle());
        QVERIFY(entry.isOn());
        QVERIFY(readAll(entry.filePath()).contains("\nExec=/opt/vistrel/bin/deskagent\n"));
        // Off keeps the file, hidden.
        QVERIFY(entry.toggle());
        QVERIFY(!entry.isOn());
        QVERIFY(QFile::exists(entry.filePath()));
        QVERIFY(readAll(entry.filePath()).contains("\nHidden=true\n"));
        QVERIFY(entry.toggle());
        QVERIFY(entry.isOn());
    }

    // Turning off must keep the user's own keys and other groups byte for byte, adding Hidden=true
    // at the end of [Desktop Entry], before the blank line that separates the groups.
    void autostartOffKeepsTheUsersLines()
    {
        QTemporaryDir folder;
        AutostartEntry entry(QStringLiteral("/usr/bin/deskagent"), folder.path());
        QVERIFY(writeFile(entry.filePath(),
            "[Desktop Entry]\nType=Application\nExec=/usr/bin/deskagent\nX-GNOME-Autostart-Delay=5\n\n"
            "[Desktop Action Extra]\nName=Extra\n"));
        // A file without a Hidden key counts as on.
        QVERIFY(entry.isOn());
        QVERIFY(entry.setOn(false));
        QCOMPARE(readAll(entry.filePath()),
            QByteArray("[Desktop Entry]\nType=Application\nExec=/usr/bin/deskagent\nX-GNOME-Autostart-Delay=5\n"
                       "Hidden=true\n\n[Desktop Action Extra]\nName=Extra\n"));
    }

    void execArgument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("argument");
        QTest::newRow("plain") << u"/usr/bin/deskagent"_s << u"/usr/bin/deskagent"_s;
        QTest::newRow("space") << u"/opt/my apps/deskagent"_s << QStringLiteral(R"("/opt/my apps/deskagent")");
        QTest::newRow("dollar and quote")
            << QStringLiteral(R"(/opt/a$b"c/deskagent)") << QStringLiteral(R"("/opt/a\\$b\\"c/deskagent")");
        // "%" is doubled because the Exec line reads "%%" as one "%".
        QTest::newRow("percent") << u"/opt/100%/deskagent"_s << u"/opt/100%%/deskagent"_s;
    }

    void execArgument()
    {
        QFETCH(QString, path);
        QFETCH(QString, argument);
        QCOMPARE(AutostartEntry::execArgument(path), argument);
    }

    void activationFileStartsTheProgram()
    {
        QTemporaryDir folder;
        const DBusActivationFile file(u"org.example.Name"_s, folder.filePath(u"services"_s));
        QVERIFY(file.write(u"/opt/it's here/bin/prog"_s));
        QCOMPARE(readAll(file.filePath()),
            QByteArray("[D-BUS Service]\nName=org.example.Name\nExec='/opt/it'\\''s here/bin/prog'\n"));
        QVERIFY(file.remove());
        QVERIFY(!QFile::exists(file.filePath()));
        // Removing a file that is already gone still reports success.
        QVERIFY2(file.remove(), "removing twice is no failure");
    }

    void unwritableFileIsReported()
    {
        QTemporaryDir folder;
        // A regular file where a folder must be makes every write below it fail, and both writers
        // have to report false.
        QVERIFY(writeFile(folder.filePath(u"blocker"_s), "a file where a folder should be"));
        DesktopEntryFile entry;
        entry.setValue(u"Desktop Entry"_s, u"Exec"_s, u"prog"_s);
        QVERIFY(!entry.write(folder.filePath(u"blocker/vistrel.desktop"_s)));
        QVERIFY(!AutostartEntry(u"/usr/bin/prog"_s, folder.filePath(u"blocker"_s)).setOn(true));
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
