// The suite installed into a fresh prefix opens its upload window at once: signed in from stored
// credentials, a grab opens the window whatever the classes file of the installation holds, because
// the install writes the controls' entries and the agent enters any that are missing for the user.
#include "agenttestenvironment.h"
#include "connectivity/networkconnectivity.h"
#include "dbus/agentbuscontract.h"
#include "localserviceprocess.h"
#include "settings/settingshive.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Xlib last: its macros would clash with the headers above.
#include "shownwindows.h"

using namespace Qt::StringLiterals;

namespace {

// Bounds the agent's start, its sign-in, the window appearing and the agent's exit after the close
// signal.
constexpr int startTimeoutMs = 20000;
// Five minutes for cmake --install of the whole build into the fresh prefix.
constexpr int installTimeoutMs = 300000;
// Test account added to the local service in initTestCase and stored with --store-credentials in
// each row.
const QString ann = u"ann@example.org"_s;
// The password holds a space and reaches the agent on standard input, followed by a newline.
const QString password = u"pass word"_s;

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

// The agent is taken to be running once its well-known name is registered on the session bus.
bool agentRuns() { return bus().interface()->isServiceRegistered(AgentBusContract::serviceName); }

QDBusMessage call(const QString& path, const QString& member, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        AgentBusContract::serviceName, path, AgentBusContract::instanceInterface, member);
    message.setArguments(arguments);
    // Blocks for up to 60 s; a failed or timed-out call comes back as an error message, which
    // callers read through its arguments or errorMessage.
    return bus().call(message, QDBus::Block, 60000);
}

// A window of the process whose caption starts so.
bool windowShown(qint64 pid, const QString& captionStart)
{
    const QList<ShownWindow> windows = shownWindows();
    // Both the process id and the caption prefix must match, so windows of other processes with
    // the same caption do not count.
    return std::any_of(windows.cbegin(), windows.cend(),
        [&](const ShownWindow& window) { return window.pid == long(pid) && window.name.startsWith(captionStart); });
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // True only when the file opens for writing, which truncates it, and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// m_root holds the prefix for the whole run; m_service is the local service the agent signs in to.
class TestInstalledAgent : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_prefix;
    LocalServiceProcess m_service;

private Q_SLOTS:
    void initTestCase()
    {
        // Skips rather than fails when there is no X display or no network, since without them the
        // agent cannot show windows or sign in.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (VISTREL_TEST_PARTS=\"dbus keyring xvfb\")");
        if (!NetworkConnectivity().isOnline())
            QSKIP("this computer has no way out, so the agent stays signed out");
        QVERIFY(bus().isConnected());
        QVERIFY2(!agentRuns(), "another agent runs on this bus");
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        QVERIFY(m_service.addUser(ann, password));
        // The prefix contains a space, so any installed path that is not quoted or escaped would
        // break.
        m_prefix = m_root.filePath(u"installed suite"_s);
        QProcess install;
        install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        install.start(u"cmake"_s, { u"--install"_s, QStringLiteral(VISTREL_BUILD_DIR), u"--prefix"_s, m_prefix });
        QVERIFY(install.waitForFinished(installTimeoutMs));
        QCOMPARE(install.exitCode(), 0);
    }

    void grabOpensTheUploadWindow_data()
    {
        QTest::addColumn<QByteArray>("classesFile"); // what the installation's classes file becomes
        QTest::addColumn<bool>("keep");
        // "as installed" leaves the file from the install; with keep false an empty byte array
        // means the file is removed and not written back.
        QTest::newRow("as installed") << QByteArray() << true;
        QTest::newRow("no classes file") << QByteArray() << false;
        // An older file naming a library under a folder that does not exist: the agent must still
        // open the window and enter what is missing for the user.
        QTest::newRow("an older classes file")
            << QByteArray("[itemsheet.ShareFileUI]\n"
                          "Library\\%40=\"text:/nowhere/lib/vistrel/libitemsheet.so\"\n")
            << false;
    }

    void grabOpensTheUploadWindow()
    {
        QFETCH(QByteArray, classesFile);
        QFETCH(bool, keep);
        const QString installedClasses = m_prefix + u"/etc/vistrel/classes.conf"_s;
        if (!keep) {
            QFile::remove(installedClasses);
            if (!classesFile.isEmpty())
                QVERIFY(writeFile(installedClasses, classesFile));
        }
        // Settings of this row's own, pointed at the local service; nothing names the build.
        QTemporaryDir folders;
        QProcessEnvironment environment = AgentTestEnvironment::useOwnSettings(folders);
        // Variables that could point the agent at the build tree are removed, so it finds classes,
        // programs and libraries only through its installed prefix.
        for (const char* name :
            { "VISTREL_CLASSES_CONF", "VISTREL_USER_CLASSES_CONF", "VISTREL_BIN_DIR", "LD_LIBRARY_PATH" })
            environment.remove(QString::fromLatin1(name));
        QVERIFY(AgentTestEnvironment::pointAt(m_service));
        const QString agent = m_prefix + u"/bin/deskagent"_s;
        QCOMPARE(AgentTestEnvironment::runProgram(
                     agent, { u"--store-credentials"_s, ann }, environment, startTimeoutMs, password.toUtf8() + '\n'),
            0);

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(agent, {});
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(agentRuns(), startTimeoutMs);
        // The factory's reply carries the new instance's object path as its first argument; an
        // empty path means the call failed, and its error text is reported.
        const QDBusMessage created = bus().call(QDBusMessage::createMethodCall(AgentBusContract::serviceName,
            AgentBusContract::factoryPath, AgentBusContract::factoryInterface, AgentBusContract::createInstanceMember));
        const QString path = created.arguments().value(0).value<QDBusObjectPath>().path();
        QVERIFY2(!path.isEmpty(), qPrintable(created.errorMessage()));
        // IsLoggedIn answers with the flag in its second argument; it is polled because sign-in
        // from stored credentials takes time after start.
        QTRY_COMPARE_WITH_TIMEOUT(
            call(path, u"IsLoggedIn"_s).arguments().value(1).toInt(), AgentBusContract::flagTrue, startTimeoutMs);

        const QString file = folders.filePath(u"notes.txt"_s);
        QVERIFY(writeFile(file, "installed\n"));
        QCOMPARE(AgentTestEnvironment::resultOf(call(path, u"GrabFile"_s, { file, QString(), u"notes"_s })),
            AgentBusContract::Done);
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(process.processId(), u"Upload"_s), startTimeoutMs);
        // A window captioned Vistrel from this process would be the box saying the window cannot
        // open.
        QVERIFY(!windowShown(process.processId(), u"Vistrel"_s)); // no box saying it cannot open

        // The close signal is broadcast from the root path; the agent is expected to exit on it
        // within startTimeoutMs.
        bus().send(
            QDBusMessage::createSignal(u"/"_s, AgentBusContract::closeSignalInterface, AgentBusContract::closeSignal));
        QVERIFY(process.waitForFinished(startTimeoutMs));
        if (!keep) {
            // What the agent entered is the user's, naming the installed library.
            QFile entered(folders.filePath(u"config/Norvane/classes.conf"_s));
            QVERIFY(entered.open(QIODevice::ReadOnly));
            QVERIFY(entered.readAll().contains(QFile::encodeName(m_prefix + u"/lib/vistrel/libpostpanel.so"_s)));
        }
    }
};

QTEST_MAIN(TestInstalledAgent)
#include "tst_installedagent.moc"
