// The agent's start-up pieces that need no running agent: the command line, the cache sweep, the
// autostart entry, the registration files, the tray's tip, menu and clicks, the notice sound.
#include "core/agentsettings.h"
#include "desktopentry/autostartentry.h"
#include "hostmanifests.h"
#include "startup/agentcommandline.h"
#include "startup/cachesweep.h"
#include "startup/registration.h"
#include "windows/trayicon.h"
#include "windows/traymenu.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>

#include <memory>

#include <utime.h>

#include "systemtraystub.h"
#include "testfiles.h"

namespace {

// Sets the last-write time of a file or folder, as it was written `minutesAgo` before `now`.
bool age(const QString& path, const QDateTime& now, int minutesAgo)
{
    // Works in 64-bit seconds (the 60LL) so a large age cannot overflow int. For example,
    // minutesAgo 61 moves the time back 3660 seconds from now.
    const qint64 seconds = now.addSecs(-60LL * minutesAgo).toSecsSinceEpoch();
    // The access time and the modification time are both set to the same past instant, so the
    // entry looks equally old by either.
    const utimbuf times { seconds, seconds };
    // utime reports success with 0. encodeName turns the name into the local 8-bit form that the C
    // call takes.
    return utime(QFile::encodeName(path).constData(), &times) == 0;
}

// What a player reads from a WAV file; `whole` only when every chunk it names is there.
struct WavSound {
    // Set only at the very end of readWav, once a format chunk and a non-empty data chunk were
    // both found. The default false is what every early return hands back.
    bool whole = false;
    // The sample coding taken from the format chunk. The notice-sound test expects 1 here.
    quint16 format = 0;
    quint16 channels = 0;
    quint16 bits = 0;
    // Samples per second, one per channel.
    quint32 rate = 0;
    // The raw little-endian bytes of the data chunk, with no header.
    QByteArray samples;
};

// Checks the RIFF header, then walks the chunks one by one. Any open failure or broken structure
// returns a default WavSound, whose whole is false.
WavSound readWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The header is 12 bytes: "RIFF", a 4-byte size, then "WAVE". The size counts everything after
    // its own first 8 bytes, so a 1000-byte file must declare 992. Any other value rejects the
    // file.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE"
        || qFromLittleEndian<quint32>(bytes.constData() + 4) != quint32(bytes.size() - 8))
        return {};
    WavSound sound;
    bool hasFormat = false;
    // Steps only while a full 8-byte chunk header (id and size) remains. A tail shorter than that
    // is ignored.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        // mid stops at the end of the array, so a chunk that claims more bytes than remain gives a
        // shorter body, which the next check rejects.
        const QByteArray body = bytes.mid(at + 8, size);
        if (body.size() != qsizetype(size))
            return {};
        // A format chunk shorter than 16 bytes is skipped. The fields read are format at offset 0,
        // channels at 2, rate at 4 and bits per sample at 14. Offsets 8 to 13 are not read.
        if (id == "fmt " && size >= 16) {
            sound.format = qFromLittleEndian<quint16>(body.constData());
            sound.channels = qFromLittleEndian<quint16>(body.constData() + 2);
            sound.rate = qFromLittleEndian<quint32>(body.constData() + 4);
            sound.bits = qFromLittleEndian<quint16>(body.constData() + 14);
            hasFormat = true;
        } else if (id == "data") {
            // If more than one data chunk appears, the last one wins.
            sound.samples = body;
        }
        // RIFF pads each odd-sized chunk to an even length. A 5-byte chunk therefore moves the
        // cursor 8 + 5 + 1 = 14 bytes to the next header.
        at += 8 + size + (size & 1);
    }
    sound.whole = hasFormat && !sound.samples.isEmpty();
    return sound;
}

} // namespace

using namespace Qt::StringLiterals;

// QtTest runs each slot that has a _data partner once per row of that table, fetching the columns
// by name.
class TestAgentParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The expected action is stored as int so the column needs no registered enum type.
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("welcome");
        using A = AgentCommandLine::Action;
        QTest::newRow("nothing") << QStringList() << int(A::Run) << false << false;
        QTest::newRow("show") << QStringList { u"-show"_s } << int(A::Run) << true << false;
        QTest::newRow("show, any case") << QStringList { u"-SHOW"_s } << int(A::Run) << true << false;
        QTest::newRow("welcome") << QStringList { u"-Welcome"_s } << int(A::Run) << false << true;
        // -show counts only when it is the sole argument. An extra word turns the start into a
        // plain run.
        QTest::newRow("show with more is a plain start")
            << QStringList { u"-show"_s, u"x"_s } << int(A::Run) << false << false;
        QTest::newRow("/RegServer") << QStringList { u"/regserver"_s } << int(A::Register) << false << false;
        QTest::newRow("-RegServer word") << QStringList { u"-RegServer"_s } << int(A::Register) << false << false;
        QTest::newRow("UnregServer word") << QStringList { u"-UnregServer"_s } << int(A::Unregister) << false << false;
        // The register and unregister words count at any position and in any case, and they
        // override -show.
        QTest::newRow("/unregserver word")
            << QStringList { u"x"_s, u"/unregserver"_s } << int(A::Unregister) << false << false;
        QTest::newRow("word, any case, among others")
            << QStringList { u"-show"_s, u"-UNREGSERVER"_s } << int(A::Unregister) << false << false;
        // Only the whole word matches. A longer word is not taken as registration.
        QTest::newRow("not a whole word") << QStringList { u"-RegServerX"_s } << int(A::Run) << false << false;
        QTest::newRow("help") << QStringList { u"--help"_s } << int(A::Help) << false << false;
        QTest::newRow("version") << QStringList { u"--version"_s } << int(A::Version) << false << false;
        QTest::newRow("store") << QStringList { u"--store-credentials"_s, u"ann@example.org"_s }
                               << int(A::StoreCredentials) << false << false;
        QTest::newRow("store without address")
            << QStringList { u"--store-credentials"_s } << int(A::Invalid) << false << false;
        // The store option takes the address alone. The password is not accepted as an argument;
        // the process test feeds it through standard input.
        QTest::newRow("store with a password")
            << QStringList { u"--store-credentials"_s, u"a@b"_s, u"pw"_s } << int(A::Invalid) << false << false;
        QTest::newRow("unknown option") << QStringList { u"--frobnicate"_s } << int(A::Invalid) << false << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(bool, show);
        QFETCH(bool, welcome);
        const AgentCommandLine commandLine(arguments);
        QCOMPARE(int(commandLine.action()), action);
        QCOMPARE(commandLine.showWindow(), show);
        QCOMPARE(commandLine.openWelcomePage(), welcome);
        // Error text is present exactly when the action is Invalid, and empty for every other
        // action.
        QCOMPARE(commandLine.error().isEmpty(), action != int(AgentCommandLine::Action::Invalid));
    }

    void minutesSince_data()
    {
        QTest::addColumn<QDateTime>("then");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("minutes");
        // A fixed instant, so the rows do not depend on the clock.
        const QDateTime now(QDate(2024, 5, 20), QTime(12, 30));
        QTest::newRow("same time") << now << now << 0LL;
        // A time after now gives 0, not a negative count.
        QTest::newRow("in the future") << now.addSecs(3600) << now << 0LL;
        // Part minutes are dropped: 59 seconds counts as 0 and 3660 seconds as 61.
        QTest::newRow("59 seconds") << now.addSecs(-59) << now << 0LL;
        QTest::newRow("an hour") << now.addSecs(-3600) << now << 60LL;
        QTest::newRow("an hour and a minute") << now.addSecs(-3660) << now << 61LL;
        QTest::newRow("23:59") << now.addSecs(-(24 * 3600 - 60)) << now << 1439LL;
        QTest::newRow("a day") << now.addDays(-1) << now << 1440LL;
        // Past a month the count is coarse: the difference is read as a date from 1 January 1601.
        QTest::newRow("31 days are a month") << now.addDays(-31) << now << 44640LL;
        QTest::newRow("59 days are two months") << now.addDays(-59) << now << 2 * 44640LL;
        // A year counts as 365 × 1440 = 525600 minutes.
        QTest::newRow("365 days are a year") << now.addDays(-365) << now << 525600LL;
    }

    void minutesSince()
    {
        QFETCH(QDateTime, then);
        QFETCH(QDateTime, now);
        QFETCH(qint64, minutes);
        QCOMPARE(CacheSweep::minutesSince(then, now), minutes);
    }

    void sweepRemovesOldEntriesOnly()
    {
        QTemporaryDir cache;
        QTemporaryDir outside;
        QVERIFY(cache.isValid() && outside.isValid());
        const QDateTime now = QDateTime::currentDateTime();
        const QString root = cache.path();
        // At 61 minutes the entry is past the hour and must go.
        QVERIFY(writeFile(root + u"/old.htm"_s, "x") && age(root + u"/old.htm"_s, now, 61));
        // Exactly 60 minutes stays, so only entries strictly older than an hour are removed.
        QVERIFY(writeFile(root + u"/hour.htm"_s, "x") && age(root + u"/hour.htm"_s, now, 60));
        QVERIFY(writeFile(root + u"/new.jpg"_s, "x") && age(root + u"/new.jpg"_s, now, 5));
        QVERIFY(QDir().mkpath(root + u"/old_files/deeper"_s));
        QVERIFY(writeFile(root + u"/old_files/a.png"_s, "x") && writeFile(root + u"/old_files/deeper/b.png"_s, "x"));
        // The folder is aged after its files are written, because writing into a folder renews its
        // own time. Its contents are left with fresh times yet go with it.
        QVERIFY(age(root + u"/old_files"_s, now, 90));
        QVERIFY(QDir().mkpath(root + u"/new_files"_s));
        // The folder itself is new while its file is 600 minutes old. It must stay, so a top-level
        // entry is judged by its own time and the files inside are not swept one by one.
        QVERIFY(writeFile(root + u"/new_files/c.png"_s, "x") && age(root + u"/new_files/c.png"_s, now, 600));
        // An old link to a folder elsewhere goes, and what it points to stays.
        QVERIFY(writeFile(outside.path() + u"/keep.txt"_s, "x"));
        QVERIFY(QFile::link(outside.path(), root + u"/link"_s));
        // Only the target folder is aged, not the link. The link is still expected to go while
        // keep.txt inside the target survives.
        QVERIFY(age(outside.path(), now, 600));

        // Three entries go: old.htm, old_files and link.
        QCOMPARE(CacheSweep(root).run(now), 3);

        QVERIFY(!QFile::exists(root + u"/old.htm"_s));
        QVERIFY(!QFile::exists(root + u"/old_files"_s));
        // Checked with isSymLink rather than exists, because exists follows the link to the folder
        // that is meant to survive.
        QVERIFY(!QFileInfo(root + u"/link"_s).isSymLink());
        QVERIFY(QFile::exists(root + u"/hour.htm"_s));
        QVERIFY(QFile::exists(root + u"/new.jpg"_s));
        QVERIFY(QFile::exists(root + u"/new_files/c.png"_s));
        QVERIFY(QFile::exists(outside.path() + u"/keep.txt"_s));
    }

    void registrationWritesAndRemovesBothFiles()
    {
        QTemporaryDir folder;
        // A space and an apostrophe in the path test how the Exec line is quoted.
        const QString program = QStringLiteral("/opt/it's here/bin/deskagent");
        Registration registration(program, folder.path() + u"/services"_s, folder.path() + u"/autostart"_s);
        QVERIFY2(registration.registerServer(), qPrintable(registration.error()));
        // The Exec value is single-quoted, and the apostrophe becomes '\'' : close the quote, an
        // escaped quote, reopen.
        QCOMPARE(readAll(registration.serviceFilePath()),
            QByteArray("[D-BUS Service]\nName=deskagent.PollingClient\nExec='/opt/it'\\''s here/bin/deskagent'\n"));
        QVERIFY(registration.serviceFilePath().endsWith(u"/services/deskagent.PollingClient.service"_s));
        // registerServer also turns on the autostart entry, which a separate AutostartEntry on the
        // same folder reads back.
        QVERIFY(AutostartEntry(program, folder.path() + u"/autostart"_s).isOn());

        QVERIFY(registration.unregisterServer());
        QVERIFY(!QFile::exists(registration.serviceFilePath()));
        QVERIFY(!QFile::exists(registration.autostartFilePath()));
        // A second unregister, with both files already gone, still reports success.
        QVERIFY2(registration.unregisterServer(), "unregistering twice is no failure");
    }

    void registrationTellsBrowsersWhereTheWebHostIs()
    {
        // The test session's own home, with a Chromium profile folder in it.
        QTemporaryDir folder;
        // This writes into the real home of the test session, so the folder is removed again at
        // the end.
        const QString chromium = QDir::homePath() + u"/.config/chromium"_s;
        QVERIFY(QDir().mkpath(chromium));
        const QString manifest = chromium + u"/NativeMessagingHosts/"_s + HostManifests::manifestFileName();
        Registration registration(
            u"/opt/vistrel/bin/deskagent"_s, folder.path() + u"/services"_s, folder.path() + u"/autostart"_s);
        QVERIFY2(registration.registerServer(), qPrintable(registration.error()));
        // The manifest points to webstrip-host in the same bin folder as the program given to
        // Registration.
        QVERIFY(readAll(manifest).contains("\"path\": \"/opt/vistrel/bin/webstrip-host\""));
        QVERIFY(registration.unregisterServer());
        QVERIFY(!QFile::exists(manifest));
        // Leaves no browser profile folder behind for later runs.
        QDir(chromium).removeRecursively();
    }

    void registrationRefusesUnusablePaths_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("relative") << u"bin/deskagent"_s;
        // A line break would let the path add a second Exec line to the service file.
        QTest::newRow("line break") << u"/opt/x\nExec=/bin/evil/deskagent"_s;
    }

    void registrationRefusesUnusablePaths()
    {
        QFETCH(QString, program);
        QTemporaryDir folder;
        Registration registration(program, folder.path() + u"/services"_s, folder.path() + u"/autostart"_s);
        QVERIFY(!registration.registerServer());
        QVERIFY(!registration.error().isEmpty());
        // A refused registration writes neither file.
        QVERIFY(!QFile::exists(registration.serviceFilePath()));
        QVERIFY(!QFile::exists(registration.autostartFilePath()));
    }

    void tipText_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("itemsDone");
        QTest::addColumn<qint64>("totalBytes");
        QTest::addColumn<qint64>("sentBytes");
        QTest::addColumn<QString>("tip");
        QTest::newRow("signed out") << int(TrayIcon::SignedOut) << 0 << 0 << 0 << 0LL << 0LL
                                    << u"Vistrel - Not Signed In"_s;
        QTest::newRow("signed in") << int(TrayIcon::SignedIn) << 0 << 0 << 0 << 0LL << 0LL << u"Vistrel - Signed In"_s;
        QTest::newRow("error") << int(TrayIcon::ConnectionError) << 0 << 0 << 0 << 0LL << 0LL
                               << u"Vistrel - Connection Error"_s;
        QTest::newRow("new version") << int(TrayIcon::NewVersion) << 0 << 0 << 0 << 0LL << 0LL
                                     << u"New version available for download"_s;
        // Two of 10 items are done, so the one in flight is number 3. The percentage comes from
        // bytes: 1000 of 4000 is 25%.
        QTest::newRow("uploading") << int(TrayIcon::SignedIn) << 2 << 10 << 2 << 4000LL << 1000LL
                                   << u"Vistrel - Signed In - Uploading 3 of 10 (25%)"_s;
        // With every item done the number stays at the count: 4 of 4, not 5 of 4.
        QTest::newRow("last item") << int(TrayIcon::SignedIn) << 1 << 4 << 4 << 300LL << 300LL
                                   << u"Vistrel - Signed In - Uploading 4 of 4 (100%)"_s;
        // A total of 0 bytes shows 0% rather than dividing by zero, and the upload part shows even
        // while signed out.
        QTest::newRow("nothing measured yet") << int(TrayIcon::SignedOut) << 1 << 3 << 0 << 0LL << 0LL
                                              << u"Vistrel - Not Signed In - Uploading 1 of 3 (0%)"_s;
        // A running job with no items adds no upload part.
        QTest::newRow("a job without items")
            << int(TrayIcon::SignedIn) << 1 << 0 << 0 << 0LL << 0LL << u"Vistrel - Signed In"_s;
    }

    void tipText()
    {
        QFETCH(int, state);
        QFETCH(int, jobs);
        QFETCH(int, items);
        QFETCH(int, itemsDone);
        QFETCH(qint64, totalBytes);
        QFETCH(qint64, sentBytes);
        QFETCH(QString, tip);
        // Fields in order: items, itemsDone, totalBytes, sentBytes.
        const SessionState::UploadProgress progress { items, itemsDone, totalBytes, sentBytes };
        QCOMPARE(TrayIcon::tipText(TrayIcon::State(state), jobs, progress), tip);
    }

    void trayMenu_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("newVersion");
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("absent");
        QTest::addColumn<QList<int>>("greyed");
        QTest::addColumn<int>("defaultCommand");
        using M = TrayMenu;
        // Commands present in every state. Each row adds the ones that depend on sign-in and
        // version.
        const QList<int> always { M::Open, M::GrabTheWeb, M::RecordVoice, M::ShootAVideo, M::RunAtStart, M::Exit };
        const QList<int> uploads { M::UploadFiles, M::UploadPhotos, M::ScreenCapture };
        // Signed out, the upload commands are still listed but disabled, and the sign-in commands
        // replace SignOut.
        QTest::newRow("signed out") << false << false << (always + uploads + QList<int> { M::SignIn, M::SignInAs })
                                    << QList<int> { M::SignOut, M::DownloadNewVersion } << uploads << int(M::MyVistrel);
        QTest::newRow("signed in") << true << false << (always + uploads + QList<int> { M::SignOut })
                                   << QList<int> { M::SignIn, M::SignInAs, M::DownloadNewVersion } << QList<int>()
                                   << int(M::MyVistrel);
        // A new version adds its download command, and that command becomes the default in place
        // of MyVistrel.
        QTest::newRow("new version") << true << true << QList<int> { M::DownloadNewVersion, M::MyVistrel }
                                     << QList<int> { M::SignIn } << QList<int>() << int(M::DownloadNewVersion);
    }

    void trayMenu()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, newVersion);
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, absent);
        QFETCH(QList<int>, greyed);
        QFETCH(int, defaultCommand);
        TrayMenu menu;
        // Built twice: what the first state showed must not linger.
        menu.rebuild({ !signedIn, !newVersion, false });
        // The third field is the run-at-start check. The first build leaves it off and this one
        // sets it, so the final check shows the latest build wins.
        menu.rebuild({ signedIn, newVersion, true });
        for (const int id : present) {
            QVERIFY2(menu.action(id), qPrintable(QString::number(id)));
            QCOMPARE(menu.action(id)->isEnabled(), !greyed.contains(id));
        }
        for (const int id : absent)
            QVERIFY2(!menu.action(id), qPrintable(QString::number(id)));
        QVERIFY(menu.defaultAction());
        // The default action's data holds its command id, which is how a chosen entry is turned
        // back into a command.
        QCOMPARE(menu.defaultAction()->data().toInt(), defaultCommand);
        QVERIFY(menu.action(TrayMenu::RunAtStart)->isChecked());
    }

    void trayPictures_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("signed in") << int(TrayIcon::SignedIn);
        QTest::newRow("signed out") << int(TrayIcon::SignedOut);
        QTest::newRow("error") << int(TrayIcon::ConnectionError);
        QTest::newRow("new version") << int(TrayIcon::NewVersion);
    }

    // Every state has its picture in the program, in each size the notification areas ask for.
    void trayPictures()
    {
        QFETCH(int, state);
        const QIcon icon = TrayIcon::icon(TrayIcon::State(state));
        const QList<QSize> sizes = icon.availableSizes();
        // Square pictures of 16, 32 and 64 pixels.
        for (const int side : { 16, 32, 64 })
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }

    // The windows' pictures come with the program too.
    void windowPictures_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("windows") << u":/windows"_s;
        QTest::newRow("progress") << u":/progress"_s;
    }

    void windowPictures()
    {
        QFETCH(QString, folder);
        // Paths starting ":/" read resources built into the program, so no file beside it is
        // needed.
        QVERIFY(!QDir(folder).entryList({ u"*.png"_s }).isEmpty());
    }

    void trayMenuComesWithANotificationArea_data()
    {
        QTest::addColumn<bool>("area");
        QTest::newRow("notification area") << true;
        QTest::newRow("none") << false;
    }

    // An area shows the menu by itself, so it is there once the icon is; without one it is made
    // when first asked for, and then reports like the one made at once.
    void trayMenuComesWithANotificationArea()
    {
        QFETCH(bool, area);
        std::unique_ptr<SystemTrayStub> notificationArea;
        if (area) {
            notificationArea = std::make_unique<SystemTrayStub>();
            // The stub is the notification area only if it won ownership, and only for as long as
            // it lives.
            QVERIFY(notificationArea->isOwner());
        }
        // Qt hears of an area that came or went through its events.
        QTRY_COMPARE(QSystemTrayIcon::isSystemTrayAvailable(), area);
        TrayIcon icon;
        icon.add();
        // Only with an area is the menu made together with the icon.
        QCOMPARE(icon.hasMenu(), area);

        QSignalSpy opening(&icon, &TrayIcon::menuAboutToShow);
        QSignalSpy chosen(&icon, &TrayIcon::command);
        // Without an area, this call is what makes the menu.
        TrayMenu* menu = icon.menu();
        QVERIFY(icon.hasMenu());
        // Asking again returns the same menu and makes no second one.
        QCOMPARE(icon.menu(), menu);
        // Emitting the menu's own signal must reach the icon as menuAboutToShow.
        Q_EMIT menu->aboutToShow();
        QCOMPARE(opening.size(), 1);
        // A rebuild is needed so that the Open entry exists before it is triggered.
        menu->rebuild({ false, false, false });
        menu->action(TrayMenu::Open)->trigger();
        // QTRY waits, so the command may be delivered later through the event loop.
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), int(TrayMenu::Open));
        icon.remove();
    }

    void trayClicks_data()
    {
        // What the area reports, a pause longer than the double-click time written as -1, and what
        // the icon makes of it.
        QTest::addColumn<QList<int>>("reported");
        QTest::addColumn<QList<int>>("seen");
        const int click = QSystemTrayIcon::Trigger;
        const int twice = QSystemTrayIcon::DoubleClick;
        const int middle = QSystemTrayIcon::MiddleClick;
        // -1 is not a reason Qt reports. It only marks a wait in the rows.
        const int pause = -1;
        // Areas on the bus report clicks only.
        QTest::newRow("click") << QList { click } << QList { click };
        // A second click within the double-click time comes out as a double click.
        QTest::newRow("two quick clicks") << QList { click, click } << QList { click, twice };
        QTest::newRow("two slow clicks") << QList { click, pause, click } << QList { click, click };
        // A click after a double click starts afresh and stays a single click.
        QTest::newRow("three quick clicks") << QList { click, click, click } << QList { click, twice, click };
        QTest::newRow("two double clicks")
            << QList { click, click, pause, click, click } << QList { click, twice, click, twice };
        QTest::newRow("other button between") << QList { click, middle } << QList { click, middle };
        // Areas that embed the icon report the second press as a click and then the double click.
        QTest::newRow("double click, both presses") << QList { click, click, twice } << QList { click, twice };
        QTest::newRow("double click, then a click")
            << QList { click, click, twice, click } << QList { click, twice, click };
        QTest::newRow("double click only") << QList { click, twice } << QList { click, twice };
        // After the pause, the reported double click is not a repeat of the one the two clicks
        // made, so it comes out too.
        QTest::newRow("late double click") << QList { click, click, pause, twice } << QList { click, twice, twice };
    }

    // Each double click comes out once, whether the area reported it or two clicks made it.
    void trayClicks()
    {
        QFETCH(QList<int>, reported);
        QFETCH(QList<int>, seen);
        TrayIcon icon;
        // The icon the desktop's area drives.
        auto* areaIcon = icon.findChild<QSystemTrayIcon*>();
        QVERIFY(areaIcon);
        QSignalSpy activated(&icon, &TrayIcon::activated);
        for (const int reason : reported) {
            if (reason < 0)
                QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
            else
                Q_EMIT areaIcon->activated(QSystemTrayIcon::ActivationReason(reason));
        }
        QList<int> reasons;
        for (const QList<QVariant>& signal : std::as_const(activated))
            reasons << signal.at(0).toInt();
        QCOMPARE(reasons, seen);
    }

    // The chime the agent plays with a notice is built with it: short, audible, and without a click
    // at either end.
    void noticeSoundComesWithTheAgent()
    {
        const QString path = AgentSettings::instance().noticeSoundFile();
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        const WavSound sound = readWav(path);
        QVERIFY(sound.whole);
        QCOMPARE(sound.format, quint16(1)); // plain PCM
        QCOMPARE(sound.channels, quint16(1));
        QCOMPARE(sound.bits, quint16(16));
        QCOMPARE(sound.rate, quint32(44100));
        // Mono 16-bit means two bytes per sample, so an odd byte count would be a broken sample.
        QCOMPARE(sound.samples.size() % 2, 0);
        const qsizetype count = sound.samples.size() / 2;
        // Between a fifth of a second and one second: at 44100 Hz, more than 8820 and fewer than
        // 44100 samples.
        QVERIFY2(count > sound.rate / 5 && count < sound.rate, qPrintable(QString::number(count)));
        const auto sample
            = [&](qsizetype i) { return int(qFromLittleEndian<qint16>(sound.samples.constData() + 2 * i)); };
        int peak = 0;
        for (qsizetype i = 0; i < count; ++i)
            peak = std::max(peak, std::abs(sample(i)));
        // Loud enough to hear, and below the 32767 limit of 16-bit samples.
        QVERIFY2(peak > 3000 && peak < 30000, qPrintable(QString::number(peak)));
        // Both ends near silence, so the sound starts and stops without a click.
        QVERIFY(std::abs(sample(0)) < 200 && std::abs(sample(count - 1)) < 200);
    }

    void trayMenuReportsTheChosenCommand()
    {
        TrayMenu menu;
        // A signed-in build, so that the SignOut entry exists.
        menu.rebuild({ true, false, false });
        QSignalSpy chosen(&menu, &TrayMenu::command);
        menu.action(TrayMenu::SignOut)->trigger();
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), int(TrayMenu::SignOut));
    }
};

QTEST_MAIN(TestAgentParts)
#include "tst_agentparts.moc"
