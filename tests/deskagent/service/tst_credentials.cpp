/*
 * Tests Credentials, which keeps an e-mail, an automatic sign-in flag and a sealed password in the
 * user settings store, with a key value at the settings root and a key-exchange key in the Secret
 * Service keyring. Each test gets a fresh temporary folder as XDG_CONFIG_HOME, so the settings
 * start empty, while the keyring is the real one on the test's session bus and is shared.
 * Cross-process behaviour is checked by running the credentialshelper program and comparing its
 * single output line. damage() breaks one stored piece at a time to show that a failed load keeps
 * the typed password and that the next save recovers. Absent or silent keyrings are staged on a
 * private dbus-daemon.
 */
#include "core/settingsstore.h"
#include "keyring/secretservicekeyring.h"
#include "service/credentials.h"
#include "service/passwordprotection.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <optional>

#include <signal.h>
#include <sys/stat.h>

using Hive = SettingsHive::Hive;

namespace {

// The default address for saveAs. Helper output lines are compared against it.
const QString email = QStringLiteral("ann@example.test");

// Each value breaks exactly one stored piece. The first three hit the key value in the settings,
// the next two the key-exchange key in the keyring, and the last three the sealed password in the
// settings.
enum class Damage {
    KeyValueDeleted,
    KeyValueAltered,
    KeyValueTruncated,
    ExchangeKeyRemoved,
    ExchangeKeyReplaced,
    PasswordAltered,
    PasswordTruncated,
    PasswordFromAnotherUser,
};

// Dead uses a socket path that nothing listens on. WithoutKeyring uses the private bus with no
// secrets service on it. KeyringNeverAnswers uses that bus with the secrets name owned by a
// stopped helper.
enum class Bus { Dead, WithoutKeyring, KeyringNeverAnswers };

// The tests treat an empty optional as nothing stored, e.g. after a save with automatic sign-in
// off.
std::optional<QByteArray> storedPassword()
{
    return SettingsStore::readBinary(Hive::User, Credentials::settingsKey(), Credentials::passwordValueName());
}

std::optional<QByteArray> storedKey()
{
    return SettingsStore::readBinary(Hive::User, SettingsStore::rootKey(), PasswordProtection::keyValueName());
}

void storePassword(const QByteArray& bytes)
{
    QVERIFY(
        SettingsStore::writeBinary(Hive::User, Credentials::settingsKey(), Credentials::passwordValueName(), bytes));
}

void storeKey(const QByteArray& bytes)
{
    QVERIFY(
        SettingsStore::writeBinary(Hive::User, SettingsStore::rootKey(), PasswordProtection::keyValueName(), bytes));
}

// The helper binary must sit in the same directory as the test binary.
QString helperPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/credentialshelper"); }

// Starts the process on the given session bus, or on the test's own when none is given.
void startOnBus(QProcess& process, const QStringList& args, const QString& busAddress)
{
    // Without an address the child inherits the test's environment, and with it the test's own
    // session bus and keyring.
    if (!busAddress.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        process.setProcessEnvironment(environment);
    }
    process.start(helperPath(), args);
}

// Toggles the lowest bit of the last byte, so the size stays the same while the contents differ; a
// last byte of 0x41 becomes 0x40.
QByteArray flippedLastByte(QByteArray bytes)
{
    bytes[bytes.size() - 1] = char(bytes.back() ^ 0x01);
    return bytes;
}

// A session bus of our own that starts nothing on demand, so no keyring can appear on it.
class PrivateBus {
public:
    // Writes a session bus configuration that listens on a socket inside the folder and allows any
    // send, receive and name ownership, then starts dbus-daemon with it. If the file cannot be
    // written, or the daemon prints nothing within ten seconds, address() stays empty, which the
    // test checks before use.
    explicit PrivateBus(const QString& folder)
    {
        QFile config(folder + QStringLiteral("/bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:path=%1/bus</listen>"
                                    "<auth>EXTERNAL</auth><policy context=\"default\">"
                                    "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                                    "<allow own=\"*\"/></policy></busconfig>")
                         .arg(folder)
                         .toUtf8());
        config.close();
        // --nofork keeps the daemon as this QProcess's own child, so the destructor can kill it.
        // --print-address makes its first output line the bus address.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                QStringLiteral("--config-file=") + config.fileName() });
        if (m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    // Kills and reaps the daemon so that no bus outlives the test that made it.
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace

Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(Bus)

class TestCredentials : public QObject {
    Q_OBJECT

private:
    // Replaced in each init, which drops the previous test's settings folders.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A single keyring connection for the whole test object, talking to the test's own session
    // bus.
    std::shared_ptr<SecretServiceKeyring> m_keyring = std::make_shared<SecretServiceKeyring>();

    // Switching users is just switching subfolders. Both the settings store and any child process
    // started afterwards see the new value.
    void useSettingsOf(const QString& user) { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(user))); }

    // A fresh Credentials object per call means nothing carries between saves in memory; only the
    // stores do.
    bool saveAs(const QString& password, bool autoLogin, const QString& address = email)
    {
        Credentials credentials(m_keyring);
        credentials.setEmail(address);
        credentials.setPassword(password);
        credentials.setAutoLogin(autoLogin);
        return credentials.save();
    }

    // Runs the helper with the password on its standard input and returns its one line of output.
    // On a bus of its own it waits half a second for the keyring.
    QString runHelper(const QStringList& args, const QString& password, const QString& busAddress = {})
    {
        QProcess helper;
        // The helper's stderr goes to the test log, so it cannot mix into the output line being
        // compared.
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList timeout { QStringLiteral("--timeout-ms"), QStringLiteral("500") };
        // The 500 ms keyring timeout is passed only on a private bus, where the keyring may be
        // missing or silent.
        startOnBus(helper, busAddress.isEmpty() ? args : timeout + args, busAddress);
        // QProcess buffers this write until the process runs. Closing the write channel gives the
        // helper end of input, which its read of stdin waits for.
        helper.write(password.toUtf8());
        helper.closeWriteChannel();
        if (!helper.waitForStarted())
            return QStringLiteral("did not start: ") + helper.errorString();
        // Well inside the keyring's own answer time, so a helper that waited for it shows here.
        if (!helper.waitForFinished(15000)) {
            helper.kill();
            helper.waitForFinished();
            return QStringLiteral("did not return");
        }
        // A crash or a non-zero exit, such as 2 for bad arguments, becomes a text that cannot
        // match any expected line.
        if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
            return QStringLiteral("exited abnormally, status %1 code %2")
                .arg(int(helper.exitStatus()))
                .arg(helper.exitCode());
        // trimmed drops the trailing newline the helper writes with Qt::endl.
        return QString::fromUtf8(helper.readAllStandardOutput().trimmed());
    }

    void damage(Damage kind)
    {
        switch (kind) {
        case Damage::KeyValueDeleted:
            QVERIFY(SettingsHive(Hive::User).remove(SettingsStore::rootKey(), PasswordProtection::keyValueName()));
            break;
        case Damage::KeyValueAltered:
            storeKey(flippedLastByte(storedKey().value()));
            break;
        case Damage::KeyValueTruncated:
            storeKey(storedKey().value().chopped(1));
            break;
        case Damage::ExchangeKeyRemoved:
            QCOMPARE(m_keyring->remove(PasswordProtection::keyExchangeKeyName()), SecretKeyring::Status::Ok);
            break;
        case Damage::ExchangeKeyReplaced:
            // Overwrites the exchange key with a different 32-byte value that sealed nothing in
            // the store.
            QCOMPARE(m_keyring->write(PasswordProtection::keyExchangeKeyName(), QByteArray(32, 'k')),
                SecretKeyring::Status::Ok);
            break;
        case Damage::PasswordAltered:
            storePassword(flippedLastByte(storedPassword().value()));
            break;
        case Damage::PasswordTruncated:
            storePassword(storedPassword().value().chopped(2));
            break;
        // Saves under a second settings folder, copies that folder's sealed password into the main
        // one and switches back. The main store then holds a password sealed under a key that is
        // not its own.
        case Damage::PasswordFromAnotherUser: {
            useSettingsOf(QStringLiteral("other"));
            QVERIFY(saveAs(QStringLiteral("secret"), true));
            const QByteArray foreign = storedPassword().value();
            useSettingsOf(QStringLiteral("config"));
            storePassword(foreign);
            break;
        }
        }
    }

private Q_SLOTS:
    // Reading a name that should not exist proves that a keyring answers. Both NotFound and Ok
    // count as success, and any other status stops the whole run.
    void initTestCase()
    {
        QByteArray probe;
        const auto status = m_keyring->read(QStringLiteral("probe"), probe);
        QVERIFY2(status == SecretKeyring::Status::NotFound || status == SecretKeyring::Status::Ok,
            "needs a running keyring: run inside scripts/test-env.sh with its keyring part");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // "config" is the main user's folder for every test; damage() switches away from it only
        // briefly.
        useSettingsOf(QStringLiteral("config"));
    }

    // The rows cover ASCII, non-ASCII text that ends in a four-byte UTF-8 sequence, and an empty
    // password.
    void passwordSurvivesANewProcess_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QStringLiteral("correct horse");
        QTest::newRow("beyond ASCII") << QString::fromUtf8("pässwörd €\xF0\x9D\x84\x9E");
        QTest::newRow("empty") << QString();
    }

    void passwordSurvivesANewProcess()
    {
        QFETCH(QString, password);
        QVERIFY(saveAs(password, true));
        // The helper reports none for an empty loaded password, because it checks emptiness before
        // comparing.
        const QString expected = password.isEmpty() ? QStringLiteral("none") : QStringLiteral("same");
        // The helper loads in a separate process what this process stored, and all three flags
        // must come back set.
        QCOMPARE(runHelper({ QStringLiteral("load") }, password),
            QStringLiteral("loaded=1 user=%1 auto=1 armed=1 password=%2").arg(email, expected));

        // And back: what a new process stores, this one reads.
        QCOMPARE(runHelper({ QStringLiteral("save"), email, QStringLiteral("1") }, QStringLiteral("from helper")),
            QStringLiteral("stored=1"));
        Credentials credentials(m_keyring);
        QVERIFY(credentials.load());
        QCOMPARE(credentials.password(), QStringLiteral("from helper"));
        // credentials() must return the same e-mail and password as the individual getters.
        QCOMPARE(credentials.credentials().email, email);
        QCOMPARE(credentials.credentials().password, QStringLiteral("from helper"));
    }

    void unreadableStoreLeavesThePasswordAsItWas_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::newRow("password key deleted") << Damage::KeyValueDeleted;
        QTest::newRow("password key altered") << Damage::KeyValueAltered;
        QTest::newRow("password key truncated") << Damage::KeyValueTruncated;
        QTest::newRow("key-exchange key gone") << Damage::ExchangeKeyRemoved;
        QTest::newRow("key-exchange key of another keyring") << Damage::ExchangeKeyReplaced;
        QTest::newRow("password altered") << Damage::PasswordAltered;
        QTest::newRow("password truncated") << Damage::PasswordTruncated;
        QTest::newRow("password sealed with another key") << Damage::PasswordFromAnotherUser;
    }

    void unreadableStoreLeavesThePasswordAsItWas()
    {
        QFETCH(Damage, damage);
        QVERIFY(saveAs(QStringLiteral("first secret"), true));
        // Kept so the end of the test can tell whether the recovery save wrote a new key value.
        const QByteArray keyBefore = storedKey().value();
        this->damage(damage);
        // A QVERIFY inside damage() returns only from damage(), so a failure there has to be
        // caught here before going on.
        QVERIFY(!QTest::currentTestFailed());

        Credentials credentials(m_keyring);
        // A password typed before load must survive a load that fails.
        credentials.setPassword(QStringLiteral("typed"));
        QVERIFY(!credentials.load());
        QCOMPARE(credentials.password(), QStringLiteral("typed"));
        // The e-mail and the armed flag still load, so a false result concerns the password alone.
        QCOMPARE(credentials.email(), email);
        QVERIFY(credentials.autoLoginArmed());

        // The next save with automatic sign-in on makes things readable again.
        QVERIFY(saveAs(QStringLiteral("second secret"), true));
        Credentials reloaded(m_keyring);
        QVERIFY(reloaded.load());
        QCOMPARE(reloaded.password(), QStringLiteral("second secret"));
        // The key value is kept only when both the key value and the exchange key were intact;
        // damage to either makes the recovery save write a new one.
        const bool keyWasUsable = damage == Damage::PasswordAltered || damage == Damage::PasswordTruncated
            || damage == Damage::PasswordFromAnotherUser;
        QCOMPARE(storedKey().value() == keyBefore, keyWasUsable);
    }

    // With automatic sign-in off, nothing sealed is written. A later save with it off leaves an
    // earlier sealed password and key byte for byte, yet still stores the new e-mail and flag.
    void savingWithAutoLoginOffStoresNoPassword()
    {
        QVERIFY(saveAs(QStringLiteral("old secret"), false));
        QVERIFY(!storedPassword());
        QVERIFY(!storedKey());

        QVERIFY(saveAs(QStringLiteral("old secret"), true));
        const QByteArray sealed = storedPassword().value();
        const QByteArray key = storedKey().value();
        QVERIFY(saveAs(QStringLiteral("new secret"), false, QStringLiteral("bob@example.test")));
        QCOMPARE(storedPassword().value(), sealed);
        QCOMPARE(storedKey().value(), key);

        Credentials credentials(m_keyring);
        // The result is ignored: this test checks only the e-mail and flags, which load whether or
        // not a password does.
        credentials.load();
        QCOMPARE(credentials.email(), QStringLiteral("bob@example.test"));
        QVERIFY(!credentials.autoLogin());
        QVERIFY(!credentials.autoLoginArmed());
    }

    // disarmAutoLogin clears armed but keeps the autoLogin setting, and the next load arms it
    // again.
    void cancellingDisarmsUntilTheNextLoad()
    {
        QVERIFY(saveAs(QStringLiteral("secret"), true));
        Credentials credentials(m_keyring);
        credentials.load();
        credentials.disarmAutoLogin();
        QVERIFY(credentials.autoLogin());
        QVERIFY(!credentials.autoLoginArmed());
        credentials.load();
        QVERIFY(credentials.autoLoginArmed());
    }

    void withoutAKeyringNothingIsStoredOrWaitedFor_data()
    {
        QTest::addColumn<Bus>("bus");
        QTest::newRow("no session bus") << Bus::Dead;
        QTest::newRow("no keyring on the bus") << Bus::WithoutKeyring;
        QTest::newRow("keyring never answers") << Bus::KeyringNeverAnswers;
    }

    void withoutAKeyringNothingIsStoredOrWaitedFor()
    {
        QFETCH(Bus, bus);
        // Built for every row, Dead included, though only the other two rows use its address.
        PrivateBus privateBus(m_dir->path());
        QProcess holder;
        // The guard kills the holder even when a check fails midway; SIGKILL also ends a stopped
        // process.
        const auto stopHolder = qScopeGuard([&holder] {
            holder.kill();
            holder.waitForFinished();
        });
        // A socket path in the temporary folder that nothing listens on, used as is only for the
        // Dead row.
        QString address = QStringLiteral("unix:path=") + m_dir->filePath(QStringLiteral("no-bus"));
        if (bus != Bus::Dead) {
            QVERIFY(!privateBus.address().isEmpty());
            address = privateBus.address();
        }
        if (bus == Bus::KeyringNeverAnswers) {
            // The holder takes the secrets name on the private bus and prints "held" once it owns
            // it.
            startOnBus(holder, { QStringLiteral("hold-secret-service") }, address);
            QVERIFY(holder.waitForReadyRead(10000));
            QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
            // SIGSTOP freezes the holder while it keeps owning the name, so keyring calls get no
            // answer and only the helper's 500 ms timeout can end them.
            QCOMPARE(::kill(pid_t(holder.processId()), SIGSTOP), 0);
        }

        // This save uses the test's own bus and real keyring, which gives a sealed password to
        // compare against later.
        QVERIFY(saveAs(QStringLiteral("kept secret"), true));
        const QByteArray sealed = storedPassword().value();
        // On the broken bus the helper still reads the e-mail and flags from the settings, but
        // reports no password.
        QCOMPARE(runHelper({ QStringLiteral("load") }, QStringLiteral("kept secret"), address),
            QStringLiteral("loaded=0 user=%1 auto=1 armed=1 password=none").arg(email));
        QCOMPARE(runHelper({ QStringLiteral("save"), QStringLiteral("bob@example.test"), QStringLiteral("1") },
                     QStringLiteral("new secret"), address),
            QStringLiteral("stored=0"));
        // The failed save must leave the earlier sealed password untouched, yet still write the
        // new e-mail.
        QCOMPARE(storedPassword().value(), sealed);
        QCOMPARE(SettingsStore::readSettingText(SettingsStore::rootKey(), Credentials::emailValueName()),
            QStringLiteral("bob@example.test"));

        // A first save ever stores no key either.
        useSettingsOf(QStringLiteral("fresh"));
        // A fresh folder has no key yet, so this save would have to create one without a keyring.
        QCOMPARE(
            runHelper({ QStringLiteral("save"), email, QStringLiteral("1") }, QStringLiteral("new secret"), address),
            QStringLiteral("stored=0"));
        QVERIFY(!storedPassword());
        QVERIFY(!storedKey());
        // Only the flag is written: automatic sign-in reads back as 1, with 0 given as the
        // default.
        QCOMPARE(SettingsStore::readSettingNumber(SettingsStore::rootKey(), Credentials::autoLoginValueName(), 0), 1u);
    }

    void settingsFileIsPrivateAndHoldsNoClearPassword()
    {
        const QString password = QStringLiteral("Plain Sight 42");
        QVERIFY(saveAs(password, true));
        const QString path = SettingsHive::filePath(Hive::User);
        struct stat status { };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // Only the owner may read or write the settings file.
        QCOMPARE(status.st_mode & 0777, 0600u);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll().toLower();
        // The password value's name proves this is the right file, so the absence checks below
        // mean something.
        QVERIFY(contents.contains("service_pass"));
        // Builds the little-endian UTF-16 bytes of the password, two bytes per code unit.
        QByteArray utf16(password.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(password.utf16(), password.size(), utf16.data());
        // A case-insensitive search for four encodings: UTF-8, UTF-16LE, and the hex form of each.
        for (const QByteArray& form : { password.toUtf8(), utf16, password.toUtf8().toHex(), utf16.toHex() })
            QVERIFY(!contents.contains(form.toLower()));
    }
};

// No widgets are used, so a core application is enough, and applicationDirPath still locates the
// helper.
QTEST_GUILESS_MAIN(TestCredentials)
#include "tst_credentials.moc"
