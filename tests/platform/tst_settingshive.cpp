/*
 * Checks SettingsHive, a store of typed values under backslash-separated keys, kept in one INI
 * file for each hive: User, Machine or Classes. init gives every test a new SettingsSandbox, whose
 * environment points the hive files into its own folder. The tests cover where the files live,
 * round-trips of numbers, text and binary with their type tags, case-insensitive keys and names,
 * sub-key listing, the default value, and file modes. They also check writes that must fail and
 * leave the file exactly as it was.
 */
#include "settings/installprefix.h"
#include "settings/settingshive.h"
#include "settingssandbox.h"
#include "testfiles.h"

#include <QFile>
#include <QSettings>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using Hive = SettingsHive::Hive;
Q_DECLARE_METATYPE(SettingsHive::Hive)
Q_DECLARE_METATYPE(SettingsHive::Value)

namespace {
// In the file, the first component becomes the section [Software], and the rest joined with the
// name becomes the INI key, for example Norvane\Vistrel\ServiceAddress\Port.
const QString serviceKey = QStringLiteral("Software\\Norvane\\Vistrel\\ServiceAddress");

// Masks with 07777 to keep only the permission bits, without the file type; -1 when stat fails, so
// a file that doesn't exist can be compared too.
int unixMode(const QString& path)
{
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}
}

class TestSettingsHive : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can replace the sandbox before each test, destroying the
    // previous one.
    std::unique_ptr<SettingsSandbox> m_sandbox;

    QString path(const QString& name) const { return m_sandbox->filePath(name); }

private Q_SLOTS:
    void init()
    {
        m_sandbox = std::make_unique<SettingsSandbox>();
        QVERIFY(m_sandbox->isValid());
    }

    void filesFollowTheEnvironment()
    {
        QCOMPARE(SettingsHive::filePath(Hive::User), path(QStringLiteral("config/Norvane/Vistrel.conf")));
        QCOMPARE(SettingsHive::filePath(Hive::Machine), path(QStringLiteral("etc/machine.conf")));
        QCOMPARE(SettingsHive::filePath(Hive::Classes), path(QStringLiteral("etc/classes.conf")));

        QVERIFY(SettingsHive(Hive::Machine).setNumber(serviceKey, QStringLiteral("Port"), 8080));
        QVERIFY(QFile::exists(path(QStringLiteral("etc/machine.conf"))));

        // Without these overrides, the machine and classes files fall back to the install prefix's
        // settings folder.
        qunsetenv("VISTREL_MACHINE_CONF");
        qunsetenv("VISTREL_CLASSES_CONF");
        QCOMPARE(
            SettingsHive::filePath(Hive::Machine), InstallPrefix::settingsFolder() + QStringLiteral("/machine.conf"));
        QCOMPARE(
            SettingsHive::filePath(Hive::Classes), InstallPrefix::settingsFolder() + QStringLiteral("/classes.conf"));
        QCOMPARE(InstallPrefix::settingsFolder(), InstallPrefix::settingsFolderFor(InstallPrefix::path()));
    }

    // The package installs under /usr with its settings files in the system's /etc; every other
    // prefix keeps them inside.
    void settingsFolderOfAPrefix_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("folder");
        QTest::newRow("/usr") << QStringLiteral("/usr") << QStringLiteral("/etc/vistrel");
        // A trailing slash and the root itself map the same way as /usr.
        QTest::newRow("/usr/") << QStringLiteral("/usr/") << QStringLiteral("/etc/vistrel");
        QTest::newRow("/") << QStringLiteral("/") << QStringLiteral("/etc/vistrel");
        QTest::newRow("/usr/local") << QStringLiteral("/usr/local") << QStringLiteral("/usr/local/etc/vistrel");
        QTest::newRow("/opt/vistrel") << QStringLiteral("/opt/vistrel") << QStringLiteral("/opt/vistrel/etc/vistrel");
        // "/usr2" only starts with the text "/usr", so the prefix is compared as a path, not as a
        // string.
        QTest::newRow("/usr2") << QStringLiteral("/usr2") << QStringLiteral("/usr2/etc/vistrel");
        QTest::newRow("private") << QStringLiteral("/home/u/program 100% folder")
                                 << QStringLiteral("/home/u/program 100% folder/etc/vistrel");
    }

    void settingsFolderOfAPrefix()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, folder);
        QCOMPARE(InstallPrefix::settingsFolderFor(prefix), folder);
    }

    void valuesRoundTripWithTheirType_data()
    {
        QTest::addColumn<Hive>("hive");
        QTest::addColumn<QString>("name");
        QTest::addColumn<SettingsHive::Value>("value");

        // A Value holds a quint32, a QString or a QByteArray, the three alternatives checked at
        // the end of the round-trip.
        QTest::newRow("number") << Hive::Machine << QStringLiteral("Port") << SettingsHive::Value(quint32(8080));
        QTest::newRow("largest number") << Hive::User << QStringLiteral("N")
                                        << SettingsHive::Value(quint32(0xFFFFFFFF));
        // An empty name addresses the key's default value.
        QTest::newRow("text, default value")
            << Hive::Machine << QString() << SettingsHive::Value(QStringLiteral("vistrel.test"));
        // Commas, semicolons, quotes, "=", a newline, "@" and non-ASCII text must all come back
        // unchanged. The List row below shows that an unquoted comma reads as absent, so the
        // writer must store text in a form that reads back as one string.
        QTest::newRow("text with separators") << Hive::User << QStringLiteral("Service_User")
                                              << SettingsHive::Value(QStringLiteral("a, b; \"c\" = d\n@e ü"));
        // Empty text is stored and read back as present, not as absent.
        QTest::newRow("empty text") << Hive::Classes << QStringLiteral("WMV1") << SettingsHive::Value(QString());
        QTest::newRow("binary") << Hive::User << QStringLiteral("Service_Pass")
                                << SettingsHive::Value(QByteArray("\x00\xff\x10 z", 5));
        QTest::newRow("empty binary") << Hive::User << QStringLiteral("Empty") << SettingsHive::Value(QByteArray());
    }

    void valuesRoundTripWithTheirType()
    {
        QFETCH(Hive, hive);
        QFETCH(QString, name);
        QFETCH(SettingsHive::Value, value);

        QVERIFY(SettingsHive(hive).setValue(serviceKey, name, value));

        const SettingsHive reader(hive);
        // Reading through value gives back both the same alternative and the same content.
        QCOMPARE(reader.value(serviceKey, name), std::optional(value));
        // Read as another type, the value is not there.
        QCOMPARE(reader.number(serviceKey, name).has_value(), std::holds_alternative<quint32>(value));
        QCOMPARE(reader.text(serviceKey, name).has_value(), std::holds_alternative<QString>(value));
        QCOMPARE(reader.binary(serviceKey, name).has_value(), std::holds_alternative<QByteArray>(value));
    }

    void missingOrMalformedValuesAreAbsent_data()
    {
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");

        // Every value carries a number:, binary: or text: tag. Huge is 2^32, one more than
        // 0xFFFFFFFF, so it must be rejected rather than wrapped to 0. OddHex has an odd count of
        // hex digits, and Untagged has no tag.
        const QByteArray file = "[Software]\n"
                                "Norvane\\Vistrel\\ServiceAddress\\Port=number:8080\n"
                                "Norvane\\Vistrel\\ServiceAddress\\Bad=number:12x\n"
                                "Norvane\\Vistrel\\ServiceAddress\\Negative=number:-1\n"
                                "Norvane\\Vistrel\\ServiceAddress\\Huge=number:4294967296\n"
                                "Norvane\\Vistrel\\ServiceAddress\\OddHex=binary:abc\n"
                                "Norvane\\Vistrel\\ServiceAddress\\NotHex=binary:zz\n"
                                "Norvane\\Vistrel\\ServiceAddress\\Untagged=vistrel.test\n"
                                "Norvane\\Vistrel\\ServiceAddress\\List=text:a, b\n";
        QTest::newRow("no file") << QByteArray() << serviceKey << QStringLiteral("Port");
        QTest::newRow("no key") << file << QStringLiteral("Software\\Norvane\\Other") << QStringLiteral("Port");
        QTest::newRow("no value") << file << serviceKey << QStringLiteral("Missing");
        QTest::newRow("no default value") << file << serviceKey << QString();
        // ServiceAddress is a key below Vistrel, not a value of it, so reading it as a value finds
        // nothing.
        QTest::newRow("key is a value") << file << QStringLiteral("Software\\Norvane\\Vistrel")
                                        << QStringLiteral("ServiceAddress");
        for (const char* name : { "Bad", "Negative", "Huge", "OddHex", "NotHex", "Untagged", "List" })
            QTest::newRow(name) << file << serviceKey << QString::fromLatin1(name);
    }

    void missingOrMalformedValuesAreAbsent()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(QString, key);
        QFETCH(QString, name);

        // The QFile is closed when it leaves this block, so the content is on disk before the hive
        // reads it.
        if (!fileContent.isEmpty()) {
            QFile file(SettingsHive::filePath(Hive::Machine));
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileContent);
        }
        const SettingsHive hive(Hive::Machine);
        QCOMPARE(hive.value(key, name), std::nullopt);
        // The well-formed neighbour still reads, so the file itself was understood.
        if (!fileContent.isEmpty())
            QCOMPARE(hive.number(serviceKey, QStringLiteral("Port")), std::optional<quint32>(8080));
    }

    void keysAndNamesIgnoreCase()
    {
        SettingsHive hive(Hive::Machine);
        QVERIFY(hive.setNumber(serviceKey, QStringLiteral("Port"), 8080));
        // A lookup in any case finds the value written as Port.
        QCOMPARE(hive.number(QStringLiteral("software\\NORVANE\\vistrel\\serviceaddress"), QStringLiteral("port")),
            std::optional<quint32>(8080));

        // A write in another spelling replaces the value instead of adding a second one.
        QVERIFY(
            hive.setNumber(QStringLiteral("SOFTWARE\\Norvane\\Vistrel\\ServiceAddress"), QStringLiteral("PORT"), 9090));
        QCOMPARE(hive.number(serviceKey, QStringLiteral("Port")), std::optional<quint32>(9090));
        // Only one INI key exists after both writes, so the second spelling replaced the first.
        QCOMPARE(QSettings(hive.filePath(), QSettings::IniFormat).allKeys().size(), 1);
    }

    void subKeysListTheKeysBelow()
    {
        SettingsHive hive(Hive::Classes);
        // Dots in a key name are kept; they do not separate parts of the key.
        const QString versioned = QStringLiteral("postpanel.ShareUI.1");
        QVERIFY(hive.setText(versioned + QStringLiteral("\\Library"), QString(), QStringLiteral("/a.so")));
        QVERIFY(hive.setText(QStringLiteral("postpanel.ShareUI\\Library"), QString(), QStringLiteral("/a.so")));
        QVERIFY(hive.setNumber(serviceKey, QStringLiteral("Port"), 8080));

        // Sorted before comparing, because the order of the listing is not relied on.
        QStringList top = hive.subKeys(QString());
        top.sort();
        QCOMPARE(top, (QStringList { QStringLiteral("Software"), QStringLiteral("postpanel.ShareUI"), versioned }));
        QCOMPARE(hive.subKeys(QStringLiteral("POSTPANEL.shareui.1")), QStringList { QStringLiteral("Library") });
        // A key that holds only values has no sub-keys.
        QCOMPARE(hive.subKeys(serviceKey), QStringList());
        QCOMPARE(hive.subKeys(QStringLiteral("Missing")), QStringList());
        // A forward slash is not a separator, so this path matches no key.
        QCOMPARE(hive.subKeys(QStringLiteral("Software/Norvane")), QStringList());

        // A key left without values is gone.
        QVERIFY(hive.remove(QStringLiteral("postpanel.ShareUI\\Library"), QString()));
        QVERIFY(!hive.subKeys(QString()).contains(QStringLiteral("postpanel.ShareUI")));
    }

    // ServiceAddress is both a key below Vistrel and a value name on Vistrel; removing the key's
    // default value must touch neither the named Port value nor that value beside it.
    void defaultValueIsItsOwnValue()
    {
        SettingsHive hive(Hive::Machine);
        QVERIFY(hive.setText(serviceKey, QString(), QStringLiteral("vistrel.test")));
        QVERIFY(hive.setNumber(serviceKey, QStringLiteral("Port"), 8080));
        QVERIFY(hive.setText(QStringLiteral("Software\\Norvane\\Vistrel"), QStringLiteral("ServiceAddress"),
            QStringLiteral("a value beside the key")));

        QVERIFY(hive.remove(serviceKey, QString()));
        QCOMPARE(hive.text(serviceKey, QString()), std::nullopt);
        QCOMPARE(hive.number(serviceKey, QStringLiteral("Port")), std::optional<quint32>(8080));
        QCOMPARE(hive.text(QStringLiteral("Software\\Norvane\\Vistrel"), QStringLiteral("ServiceAddress")),
            std::optional(QStringLiteral("a value beside the key")));
    }

    void removeOfAMissingValueSucceedsWithoutCreatingTheFile()
    {
        // Removing a value that doesn't exist reports success without creating a file.
        QVERIFY(SettingsHive(Hive::User).remove(serviceKey, QStringLiteral("Port")));
        QVERIFY(!QFile::exists(SettingsHive::filePath(Hive::User)));
    }

    void writesKeepTheFileAndItsMode_data()
    {
        QTest::addColumn<Hive>("hive");
        QTest::addColumn<int>("modeBefore"); // -1: no file yet
        QTest::addColumn<int>("modeAfter");

        // A user file is always left at 0600, even when it was 0644 before the write; a machine
        // file keeps its own mode.
        QTest::newRow("new user file") << Hive::User << -1 << 0600;
        QTest::newRow("private user file") << Hive::User << 0600 << 0600;
        QTest::newRow("user file readable by others") << Hive::User << 0644 << 0600;
        QTest::newRow("machine file readable by its group") << Hive::Machine << 0640 << 0640;
    }

    void writesKeepTheFileAndItsMode()
    {
        QFETCH(Hive, hive);
        QFETCH(int, modeBefore);
        QFETCH(int, modeAfter);

        const QString file = SettingsHive::filePath(hive);
        // A hand comment, a stray line with no "=", and a ";" note must all survive the write.
        const QByteArray before = "# kept by hand\n[Software]\nstray line\n; note\n";
        if (modeBefore >= 0) {
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            QVERIFY(writeFile(file, before));
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(modeBefore)), 0);
        }

        QVERIFY(SettingsHive(hive).setBinary(
            QStringLiteral("Software\\Norvane\\Vistrel"), QStringLiteral("Service_PSK"), QByteArray("sealed")));

        // "sealed" is 6 bytes, written as 12 lowercase hex digits, 73 65 61 6c 65 64.
        const QByteArray written = "Norvane\\Vistrel\\Service_PSK=binary:7365616c6564\n";
        QCOMPARE(readAll(file),
            modeBefore >= 0 ? "# kept by hand\n[Software]\n" + written + "stray line\n; note\n"
                            : "[Software]\n" + written);
        QCOMPARE(unixMode(file), modeAfter);
    }

    void separateObjectsSeeEachOthersWrites()
    {
        SettingsHive first(Hive::User);
        SettingsHive second(Hive::User);
        // Each object must read the file again rather than rely on what it cached, so every write
        // is seen by the other object.
        QVERIFY(first.setNumber(serviceKey, QStringLiteral("A"), 1));
        QCOMPARE(second.number(serviceKey, QStringLiteral("A")), std::optional<quint32>(1));

        QVERIFY(second.setNumber(serviceKey, QStringLiteral("A"), 2));
        QVERIFY(second.setNumber(serviceKey, QStringLiteral("B"), 3));
        QCOMPARE(first.number(serviceKey, QStringLiteral("A")), std::optional<quint32>(2));
        QVERIFY(first.setNumber(serviceKey, QStringLiteral("C"), 4));
        QCOMPARE(second.number(serviceKey, QStringLiteral("B")), std::optional<quint32>(3));
        QCOMPARE(second.number(serviceKey, QStringLiteral("C")), std::optional<quint32>(4));
    }

    void writesThatCannotBeMadeFail_data()
    {
        QTest::addColumn<QString>("machineFile");
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");

        // "blocker" is created as a regular file below, so no folder can be made for machine.conf.
        QTest::newRow("folder is a file")
            << QStringLiteral("blocker/machine.conf") << QByteArray() << serviceKey << QStringLiteral("Port");
        // The file ends inside an open quote; the write must fail rather than rewrite the file and
        // lose its content.
        QTest::newRow("file ending inside quotes")
            << QStringLiteral("machine.conf")
            << QByteArray("[Software]\nNorvane\\Vistrel\\ServiceAddress\\Port=number:1\n"
                          "[broken\nx=\"unterminated\n")
            << QStringLiteral("Other\\Key") << QStringLiteral("Port");
        // An empty key, a slash in the key or the name, and "@" as a name are all refused as
        // locations.
        QTest::newRow("empty key") << QStringLiteral("machine.conf") << QByteArray() << QString()
                                   << QStringLiteral("Port");
        QTest::newRow("slash in key") << QStringLiteral("machine.conf") << QByteArray()
                                      << QStringLiteral("Software\\a/b") << QStringLiteral("Port");
        QTest::newRow("slash in name") << QStringLiteral("machine.conf") << QByteArray() << serviceKey
                                       << QStringLiteral("a/b");
        QTest::newRow("name of the default value")
            << QStringLiteral("machine.conf") << QByteArray() << serviceKey << QStringLiteral("@");
    }

    void writesThatCannotBeMadeFail()
    {
        QFETCH(QString, machineFile);
        QFETCH(QByteArray, fileContent);
        QFETCH(QString, key);
        QFETCH(QString, name);

        QFile blocker(path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Points the machine hive at this row's file inside the sandbox.
        qputenv("VISTREL_MACHINE_CONF", QFile::encodeName(path(machineFile)));
        if (!fileContent.isEmpty()) {
            QFile file(path(machineFile));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileContent);
        }

        SettingsHive hive(Hive::Machine);
        // A program reads first; the file is no more writable for that.
        hive.value(serviceKey, QStringLiteral("Port"));
        QVERIFY(!hive.setNumber(key, name, 1));
        QVERIFY(!hive.errorText().isEmpty());
        // Only invalid locations are checked for remove, since removing a missing value at a valid
        // location may succeed.
        if (!SettingsHive::isValidLocation(key, name))
            QVERIFY(!hive.remove(key, name));

        // Nothing was lost or half written.
        QFile file(path(machineFile));
        if (fileContent.isEmpty()) {
            // With no content given, the failed write must not have created the file.
            QVERIFY(!file.exists());
        } else {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), fileContent);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsHive)
#include "tst_settingshive.moc"
