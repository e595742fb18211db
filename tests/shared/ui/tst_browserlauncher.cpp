/*
 * Tests the browser launcher inside a sandbox where only the fake program can start. PATH holds
 * nothing but links named xdg-open and xdg-settings to that program, and a test that needs a
 * browser installs a copy of it with a desktop entry. Each start of the fake leaves a record named
 * after its process id, which awaitLaunch waits for and reads back into a Launch. init builds a
 * fresh sandbox and environment before every test, and cleanup writes the release file so that a
 * held fake can exit. The window tests create their own X window through xcb and skip when no
 * display answers.
 */
#include "settingssandbox.h"
#include "ui/browserlauncher.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

// One start of the fake program: what it was started as, and with which arguments.
struct Launch {
    // Taken from the record's file name, which the fake names after its own process id.
    qint64 pid = 0;
    // The fake's argv[0], as the launcher passed it; it may be a full path, so tests compare only
    // its file name.
    QString program;
    QStringList arguments;
};

// Path of the built fake program, given by the build.
QString fakeBrowser() { return QStringLiteral(FAKE_BROWSER_PATH); }

// xcb hands out replies allocated with malloc, so they are held with std::free as the deleter and
// freed on every path.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A top-level window of the test's own, standing in for a browser's window.
class FakeWindow {
public:
    // Creates the window on the first screen's root without mapping it; the caller chooses between
    // mapping it and marking it minimised.
    FakeWindow(xcb_connection_t* connection, const QRect& rect, const QByteArray& windowClass)
        : m_connection(connection)
        , m_window(xcb_generate_id(connection))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // Border width 0 and an empty value mask, so the window keeps the server's default
        // attributes.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, qint16(rect.x()), qint16(rect.y()),
            quint16(rect.width()), quint16(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
            nullptr);
        setProperty(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, windowClass.constData(), quint32(windowClass.size()));
        const QByteArray title("Start page");
        setProperty(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.constData(), quint32(title.size()));
    }
    ~FakeWindow()
    {
        // The flush sends the destroy request at once, because no reply is awaited that would push
        // it out.
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

    // What a window manager records for a minimised window.
    void markMinimised()
    {
        const xcb_atom_t wmState = atom("WM_STATE");
        const quint32 iconic[] = { 3, XCB_WINDOW_NONE };
        setProperty(wmState, wmState, 32, iconic, 2);
    }
    void map()
    {
        xcb_map_window(m_connection, m_window);
        // The sync makes sure the server has handled the map request before the test starts
        // polling the window.
        sync();
    }
    bool isViewable() const
    {
        // Asks the server on every call, so QTRY_VERIFY sees changes the launcher makes; a failed
        // query counts as not viewable.
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    QRect geometry() const
    {
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr), &std::free);
        // A failed query gives an empty QRect, which never equals an expected rectangle.
        return geometry ? QRect(geometry->x, geometry->y, geometry->width, geometry->height) : QRect();
    }

private:
    xcb_atom_t atom(const char* name) const
    {
        // only_if_exists is 0, so the atom is created when the server does not know it yet; an
        // error gives XCB_ATOM_NONE.
        const Reply<xcb_intern_atom_reply_t> answer(
            xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr),
            &std::free);
        return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    void setProperty(xcb_atom_t name, xcb_atom_t type, quint8 format, const void* data, quint32 length)
    {
        // Replace mode; length counts items of the given format, for example 2 items of 32 bits
        // for WM_STATE and 18 bytes for the class.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, name, type, format, length, data);
        sync();
    }
    void sync() const
    {
        // A round trip through GetInputFocus; once its reply arrives, the server has processed
        // every earlier request on this connection.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
};

} // namespace

class TestBrowserLauncher : public QObject {
    Q_OBJECT

private:
    // Replaced in each init, so every test function sees fresh folders and environment.
    std::unique_ptr<SettingsSandbox> m_sandbox;
    // Working folder at start-up, restored in cleanup because init moves into the sandbox.
    QString m_startFolder;

    QString path(const QString& relative) const { return m_sandbox->filePath(relative); }
    // The folder the fake writes its records to, passed on as VISTREL_FAKE_RECORD_DIR.
    QString recordFolder() const { return path(QStringLiteral("records")); }
    // The file a held fake waits for; cleanup creates it after every test.
    QString releaseFile() const { return path(QStringLiteral("release")); }

    // Puts a copy of the fake program at programPath, optionally reached through a link at
    // linkPath, and a desktop entry whose Exec line starts it. The entry becomes the default browser.
    void installBrowser(
        const QString& desktopId, const QString& programPath, const QString& linkPath, const QString& execTemplate)
    {
        // Set even when desktopId is empty: the fake xdg-settings then fails with status 2, which
        // the "no default browser" row relies on.
        m_sandbox->set("VISTREL_FAKE_DEFAULT_BROWSER", desktopId);
        // Without a program, neither a file nor an entry is written, so the named default has no
        // desktop entry, as in the "gone.desktop" row.
        if (programPath.isEmpty())
            return;
        QVERIFY(QDir().mkpath(QFileInfo(path(programPath)).absolutePath()));
        QVERIFY(QFile::copy(fakeBrowser(), path(programPath)));
        QString started = path(programPath);
        if (!linkPath.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(path(linkPath)).absolutePath()));
            // The Exec line then names the link, so argv[0] carries the link's name rather than
            // the target's.
            QVERIFY(QFile::link(path(programPath), path(linkPath)));
            started = path(linkPath);
        }
        QString exec = execTemplate;
        // For example, "\"@program@\" %u" becomes the quoted sandbox path to "opt/Mozilla
        // Firefox/firefox", which keeps its space inside one word.
        exec.replace(QStringLiteral("@program@"), started);
        // desktopId is appended unchecked, so "../firefox.desktop" lands in data/ beside
        // applications, outside it.
        QFile entry(path(QStringLiteral("data/applications/")) + desktopId);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" + exec.toUtf8() + "\n");
    }

    void awaitLaunch(Launch& launch) const
    {
        const auto records = [this] { return QDir(recordFolder(), QStringLiteral("*.rec")); };
        // Waits up to 10 seconds for exactly one record. The fake renames a finished .tmp file to
        // .rec, so a record that matches here is complete.
        QTRY_COMPARE_WITH_TIMEOUT(records().entryList().size(), 1, 10000);
        QFile record(records().filePath(records().entryList().constFirst()));
        QVERIFY(record.open(QIODevice::ReadOnly));
        // A record "prog\0url\0" splits into "prog", "url" and a trailing empty field, so any
        // complete record yields at least two fields.
        QList<QByteArray> fields = record.readAll().split('\0');
        QVERIFY(fields.size() >= 2);
        fields.removeLast(); // after the last separator
        // For example, "4711.rec" gives pid 4711.
        launch.pid = QFileInfo(record.fileName()).baseName().toLongLong();
        launch.program = QFile::decodeName(fields.takeFirst());
        launch.arguments.clear();
        for (const QByteArray& field : fields)
            launch.arguments.append(QString::fromUtf8(field));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_startFolder = QDir::currentPath();
        // Stops the whole run early when the fake program was not built.
        QVERIFY(QFileInfo(fakeBrowser()).isExecutable());
    }

    void init()
    {
        m_sandbox = std::make_unique<SettingsSandbox>(SettingsSandbox::settings() | SettingsSandbox::Part::Data);
        QVERIFY(m_sandbox->isValid());
        // nodata stays empty for the whole test.
        for (const char* folder : { "bin", "data/applications", "records", "nodata" })
            QVERIFY(QDir(m_sandbox->path()).mkpath(QString::fromLatin1(folder)));
        for (const char* tool : { "bin/xdg-open", "bin/xdg-settings" })
            QVERIFY(QFile::link(fakeBrowser(), path(QString::fromLatin1(tool))));
        // Only the fakes can be found: no real browser or opener of this machine ever starts.
        m_sandbox->set("PATH", path(QStringLiteral("bin")));
        // An empty system data folder, so no desktop entry installed on the machine can be found.
        m_sandbox->set("XDG_DATA_DIRS", path(QStringLiteral("nodata")));
        m_sandbox->set("VISTREL_FAKE_RECORD_DIR", recordFolder());
        // Each test sets only what it needs, so nothing carries over from the previous test.
        m_sandbox->unset("VISTREL_FAKE_DEFAULT_BROWSER");
        m_sandbox->unset("VISTREL_FAKE_SETTINGS_HANG");
        m_sandbox->unset("VISTREL_FAKE_BROWSER_HOLD");
        // Relative page paths given to the launcher are then resolved inside the sandbox, as
        // addressArrivesAsOneArgument expects.
        QVERIFY(QDir::setCurrent(m_sandbox->path()));
    }

    void cleanup()
    {
        // Written even when no fake was held; a held fake polls for this file every 100 ms and
        // exits once it appears.
        QFile release(releaseFile());
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.close();
        QVERIFY(QDir::setCurrent(m_startFolder));
    }

    void cleanupTestCase() { m_sandbox.reset(); }

    void defaultBrowserRow_data()
    {
        QTest::addColumn<QString>("desktopId");
        QTest::addColumn<QString>("programPath");
        QTest::addColumn<QString>("linkPath");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<bool>("queryHangs");
        // The launcher's identifier for the browser it found; every row that ends at xdg-open
        // expects 1.
        QTest::addColumn<quint32>("identifier");
        QTest::addColumn<QString>("started");

        QTest::newRow("firefox in a folder named after Mozilla")
            << u"firefox.desktop"_s << u"opt/Mozilla Firefox/firefox"_s << QString() << u"\"@program@\" %u"_s << false
            << 6u << u"firefox"_s;
        QTest::newRow("firefox-esr has a row of its own")
            << u"firefox-esr.desktop"_s << u"usr/lib/firefox-esr/firefox-esr"_s << QString() << u"@program@ %u"_s
            << false << 9u << u"firefox-esr"_s;
        QTest::newRow("chromium") << u"chromium.desktop"_s << u"usr/bin/chromium"_s << QString() << u"@program@ %U"_s
                                  << false << 7u << u"chromium"_s;
        QTest::newRow("google-chrome through the link that starts it")
            << u"google-chrome.desktop"_s << u"opt/google/chrome/google-chrome"_s << u"usr/bin/google-chrome-stable"_s
            << u"@program@ %U"_s << false << 8u << u"google-chrome-stable"_s;
        QTest::newRow("unknown browser goes through the opener")
            << u"otherbrowser.desktop"_s << u"opt/other/otherbrowser"_s << QString() << u"@program@ %u"_s << false << 1u
            << u"xdg-open"_s;
        QTest::newRow("no default browser")
            << QString() << QString() << QString() << QString() << false << 1u << u"xdg-open"_s;
        QTest::newRow("default browser without an entry")
            << u"gone.desktop"_s << QString() << QString() << QString() << false << 1u << u"xdg-open"_s;
        QTest::newRow("entry outside the applications folder")
            << u"../firefox.desktop"_s << u"opt/firefox/firefox"_s << QString() << u"@program@ %u"_s << false << 1u
            << u"xdg-open"_s;
        QTest::newRow("query that never answers") << u"firefox.desktop"_s << u"opt/firefox/firefox"_s << QString()
                                                  << u"@program@ %u"_s << true << 1u << u"xdg-open"_s;
    }

    void defaultBrowserRow()
    {
        QFETCH(QString, desktopId);
        QFETCH(QString, programPath);
        QFETCH(QString, linkPath);
        QFETCH(QString, exec);
        QFETCH(bool, queryHangs);
        QFETCH(quint32, identifier);
        QFETCH(QString, started);
        installBrowser(desktopId, programPath, linkPath, exec);
        // The fake xdg-settings then sleeps for a minute; the row still expects identifier 1 and a
        // launch through the opener.
        if (queryHangs)
            m_sandbox->set("VISTREL_FAKE_SETTINGS_HANG", u"1"_s);

        BrowserLauncher launcher;
        QCOMPARE(launcher.browser().identifier, identifier);
        const QString page = QStringLiteral("http://example.com/folder?id=7");
        QVERIFY(launcher.openPage(page));

        Launch launch;
        awaitLaunch(launch);
        // For the google-chrome row this is the link's name, which shows the launcher ran the Exec
        // line's program rather than the link's target.
        QCOMPARE(QFileInfo(launch.program).fileName(), started);
        // The field code was replaced by the page alone, with no extra argument around it.
        QCOMPARE(launch.arguments, QStringList { page });
    }

    void browserMissingFromDiskFallsBackToTheOpener()
    {
        installBrowser(QStringLiteral("firefox.desktop"), QStringLiteral("opt/firefox/firefox"), QString(),
            QStringLiteral("@program@ %u"));
        BrowserLauncher launcher;
        // Detection happens at construction; the program is removed only afterwards, so openPage
        // itself has to notice it is gone.
        QCOMPARE(launcher.browser().identifier, 6u);
        QVERIFY(QFile::remove(path(QStringLiteral("opt/firefox/firefox"))));

        QVERIFY(launcher.openPage(QStringLiteral("http://example.com/")));
        Launch launch;
        awaitLaunch(launch);
        QCOMPARE(QFileInfo(launch.program).fileName(), QStringLiteral("xdg-open"));
    }

    void nothingToStart()
    {
        // No browser is installed either, so nothing at all can be started; the empty address must
        // fail as well.
        QVERIFY(QFile::remove(path(QStringLiteral("bin/xdg-open"))));
        BrowserLauncher launcher;
        QVERIFY(!launcher.openPage(QStringLiteral("http://example.com/")));
        QVERIFY(!launcher.openPage(QString()));
    }

    void addressArrivesAsOneArgument_data()
    {
        QTest::addColumn<bool>("throughOpener");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("local");

        const QList<std::pair<const char*, QString>> addresses {
            { "spaces", QStringLiteral("http://example.com/a b c") },
            { "quotes", QStringLiteral("http://example.com/?q=\"x\" 'y'") },
            { "shell characters", QStringLiteral("http://example.com/$(touch x);`id`|&>y *") },
            { "line break", QStringLiteral("http://example.com/a\nb") },
            { "about page", QStringLiteral("about:blank") },
        };
        // These rows are expected to reach the program as file URLs resolved against the current
        // folder, never as options.
        const QList<std::pair<const char*, QString>> paths {
            { "leading dash", QStringLiteral("-new-instance") },
            { "option and address", QStringLiteral("--profile /tmp http://example.com/page.htm") },
            { "relative path", QStringLiteral("pages/page.htm") },
            { "absolute path with blanks and hash", QStringLiteral("/tmp/my pages/page #1.htm") },
        };
        // Each address is tried once through an installed browser and once through the opener,
        // with the way prefixed to the row name.
        for (const bool opener : { false, true }) {
            const QByteArray way = opener ? "opener, " : "browser, ";
            for (const auto& [name, address] : addresses)
                QTest::newRow((way + name).constData()) << opener << address << false;
            for (const auto& [name, address] : paths)
                QTest::newRow((way + name).constData()) << opener << address << true;
        }
    }

    void addressArrivesAsOneArgument()
    {
        QFETCH(bool, throughOpener);
        QFETCH(QString, address);
        QFETCH(bool, local);
        if (!throughOpener) {
            // The quoted "my profile" must reach the program as one argument, ahead of the page.
            installBrowser(QStringLiteral("firefox.desktop"), QStringLiteral("opt/firefox/firefox"), QString(),
                QStringLiteral("\"@program@\" -P \"my profile\" %u"));
        }

        BrowserLauncher launcher;
        QVERIFY(launcher.openPage(address));
        Launch launch;
        awaitLaunch(launch);
        QStringList arguments = launch.arguments;
        if (!throughOpener) {
            QCOMPARE(arguments.mid(0, 2), (QStringList { u"-P"_s, u"my profile"_s }));
            // Only the page may remain after the two fixed arguments are taken off.
            arguments.remove(0, 2);
        }
        QCOMPARE(arguments.size(), 1);
        const QString argument = arguments.constFirst();
        // A page that began with '-' would be taken for an option by the program it reaches.
        QVERIFY(!argument.startsWith(QLatin1Char('-')));
        if (local) {
            const QUrl url(argument);
            QCOMPARE(url.scheme(), QStringLiteral("file"));
            // For example, "pages/page.htm" in sandbox folder S gives file S/pages/page.htm;
            // cleanPath also folds the "//" of the "option and address" row into a single slash.
            QCOMPARE(url.toLocalFile(), QDir::cleanPath(QDir::current().absoluteFilePath(address)));
        } else {
            QCOMPARE(argument, address);
        }
    }

    void startBrowserRunsTheBrowserOnItsOwn()
    {
        installBrowser(QStringLiteral("chromium.desktop"), QStringLiteral("usr/bin/chromium"), QString(),
            QStringLiteral("@program@ --password-store=basic %U"));
        BrowserLauncher launcher;
        QVERIFY(launcher.startBrowser());
        Launch launch;
        awaitLaunch(launch);
        // %U vanishes when there is no page, leaving only the fixed option.
        QCOMPARE(QFileInfo(launch.program).fileName(), QStringLiteral("chromium"));
        QCOMPARE(launch.arguments, QStringList { u"--password-store=basic"_s });
    }

    void startBrowserWithoutCommandOpensBlankPage()
    {
        BrowserLauncher launcher;
        // No browser was installed, so there is no start command and the opener is used with a
        // blank page.
        QVERIFY(launcher.browser().startCommand.isEmpty());
        QVERIFY(launcher.startBrowser());
        Launch launch;
        awaitLaunch(launch);
        QCOMPARE(QFileInfo(launch.program).fileName(), QStringLiteral("xdg-open"));
        QCOMPARE(launch.arguments, QStringList { u"about:blank"_s });
    }

    // The one call the agent's windows use; the browser is still running when it has returned.
    void openReturnsWhileTheBrowserRuns()
    {
        installBrowser(QStringLiteral("firefox.desktop"), QStringLiteral("opt/firefox/firefox"), QString(),
            QStringLiteral("@program@ %u"));
        // The fake then stays until the release file exists or the record folder disappears, a
        // minute at most.
        m_sandbox->set("VISTREL_FAKE_BROWSER_HOLD", releaseFile());

        QVERIFY(BrowserLauncher::open(QStringLiteral("http://example.com/help")));
        Launch launch;
        awaitLaunch(launch);
        QCOMPARE(QFileInfo(launch.program).fileName(), QStringLiteral("firefox"));
        QCOMPARE(launch.arguments, QStringList { u"http://example.com/help"_s });
        // Signal 0 only tests that the process exists: the launched browser is still running after
        // open returned.
        QVERIFY(::kill(pid_t(launch.pid), 0) == 0);
        // cleanup writes the release file only after this check.
        QVERIFY(!QFileInfo::exists(releaseFile()));
    }

    void browserWindowIsBroughtForward_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<bool>("placing");
        QTest::addColumn<QRect>("placedAt");

        // Where FakeWindow is created; a launcher that does not place the window leaves it there.
        const QRect start(10, 20, 200, 100);
        // The rectangle given to setWindowRect; a placing launcher moves the window here.
        const QRect stored(40, 50, 300, 200);
        QTest::newRow("minimised, the agent's launcher") << true << false << start;
        QTest::newRow("minimised, placing launcher") << true << true << stored;
        QTest::newRow("shown, placing launcher") << false << true << stored;
    }

    void browserWindowIsBroughtForward()
    {
        QFETCH(bool, minimised);
        QFETCH(bool, placing);
        QFETCH(QRect, placedAt);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display");
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
            xcb_connect(nullptr, nullptr), &xcb_disconnect);
        // xcb_connect always returns a connection object, so failure shows only through
        // xcb_connection_has_error.
        if (xcb_connection_has_error(connection.get()))
            QSKIP("the X display does not answer");

        // WM_CLASS holds the instance and class names, each ending in NUL: 9 + 1 + 7 + 1 = 18
        // bytes, so the length is given explicitly and both NULs are kept.
        FakeWindow window(connection.get(), QRect(10, 20, 200, 100), QByteArray("Navigator\0firefox\0", 18));
        // A minimised window is marked but never mapped; a shown one is mapped before the launcher
        // starts.
        if (minimised)
            window.markMinimised();
        else
            window.map();
        installBrowser(QStringLiteral("firefox.desktop"), QStringLiteral("opt/firefox/firefox"), QString(),
            QStringLiteral("@program@ %u"));
        BrowserLauncher launcher;
        launcher.setPlacing(placing, true);
        launcher.setWindowRect(QRect(40, 50, 300, 200));

        QVERIFY(launcher.openPage(QStringLiteral("http://example.com/")));
        // In every row the launcher must leave the window mapped and viewable.
        QTRY_VERIFY(window.isViewable());
        QTRY_COMPARE(window.geometry(), placedAt);
        Launch launch;
        // Also confirms the page was actually handed to the fake browser.
        awaitLaunch(launch);
    }
};

// Runs without a GUI application object; the window tests talk to the X server through their own
// xcb connection.
QTEST_GUILESS_MAIN(TestBrowserLauncher)
#include "tst_browserlauncher.moc"
