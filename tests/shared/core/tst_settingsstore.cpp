/*
 * Checks that SettingsStore keeps values in the hives of a SettingsHive, inside a sandbox built
 * anew before each test. Numbers and texts land in the user hive under the path that belongs to
 * the key the store hands out, and a value of the wrong type reads back as the caller's default.
 * Binary values are written per hive and stay apart.
 */
#include "core/settingsstore.h"
#include "settings/settingshive.h"
#include "settingssandbox.h"

#include <QFile>
#include <QTest>

#include <memory>

using Hive = SettingsHive::Hive;
// Lets the hive enum be a column of test data.
Q_DECLARE_METATYPE(SettingsHive::Hive)

class TestSettingsStore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;

private Q_SLOTS:
    void init()
    {
        // QTest calls init before every test function, so each one starts with a fresh sandbox;
        // the previous one is released when replaced.
        m_sandbox = std::make_unique<SettingsSandbox>();
        QVERIFY(m_sandbox->isValid());
    }

    void settingsLiveInTheUsersSettingsKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("storedUnder");

        // Values written under this key must appear in the user hive at the path in the second
        // column.
        QTest::newRow("product key") << SettingsStore::rootKey()
                                     << QStringLiteral("Software\\Norvane\\Vistrel\\Settings");
        QTest::newRow("tips") << SettingsStore::tipsKey()
                              << QStringLiteral("Software\\Norvane\\Vistrel\\Tips\\Settings");
    }

    void settingsLiveInTheUsersSettingsKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, storedUnder);

        QVERIFY(SettingsStore::writeSettingNumber(key, QStringLiteral("Upload_AutoClose"), 1));
        QVERIFY(SettingsStore::writeSettingText(key, QStringLiteral("LastFolder"), QStringLiteral("F-17")));

        const SettingsHive user(Hive::User);
        QCOMPARE(user.number(storedUnder, QStringLiteral("Upload_AutoClose")), std::optional<quint32>(1));
        QCOMPARE(user.text(storedUnder, QStringLiteral("LastFolder")), std::optional(QStringLiteral("F-17")));
        QCOMPARE(SettingsStore::readSettingNumber(key, QStringLiteral("Upload_AutoClose"), 0), 1u);
        QCOMPARE(SettingsStore::readSettingText(key, QStringLiteral("LastFolder")), QStringLiteral("F-17"));
        // Writing user settings must not create the machine hive's file.
        QVERIFY(!QFile::exists(SettingsHive::filePath(Hive::Machine)));
    }

    void readsFallBackToTheDefault()
    {
        const QString root = SettingsStore::rootKey();
        // Nothing stored yet, so the given default comes back.
        QCOMPARE(SettingsStore::readSettingNumber(root, QStringLiteral("Service_AutoLogin"), 7), 7u);
        QCOMPARE(SettingsStore::readSettingText(root, QStringLiteral("Service_User"), QStringLiteral("none")),
            QStringLiteral("none"));

        // A value of another type is no value at all.
        QVERIFY(SettingsStore::writeSettingText(root, QStringLiteral("Service_AutoLogin"), QStringLiteral("1")));
        QVERIFY(SettingsStore::writeSettingNumber(root, QStringLiteral("Service_User"), 1));
        QCOMPARE(SettingsStore::readSettingNumber(root, QStringLiteral("Service_AutoLogin"), 7), 7u);
        QCOMPARE(SettingsStore::readSettingText(root, QStringLiteral("Service_User"), QStringLiteral("none")),
            QStringLiteral("none"));
    }

    void binaryValuesInEveryHive_data()
    {
        QTest::addColumn<Hive>("hive");
        QTest::newRow("user") << Hive::User;
        QTest::newRow("machine") << Hive::Machine;
        QTest::newRow("classes") << Hive::Classes;
    }

    void binaryValuesInEveryHive()
    {
        QFETCH(Hive, hive);
        const QString root = SettingsStore::rootKey();
        // The explicit length keeps the leading zero byte, which a C-string constructor would stop
        // at.
        const QByteArray sealed("\x00\x01\xfe\xff sealed", 11);

        // Each test starts empty, so the value is absent before the write.
        QCOMPARE(SettingsStore::readBinary(hive, root, QStringLiteral("Service_PSK")), std::nullopt);
        QVERIFY(SettingsStore::writeBinary(hive, root, QStringLiteral("Service_PSK"), sealed));
        QCOMPARE(SettingsStore::readBinary(hive, root, QStringLiteral("Service_PSK")), std::optional(sealed));
        // A value written to one hive must not be visible in the other two.
        for (const Hive other : { Hive::User, Hive::Machine, Hive::Classes }) {
            if (other != hive)
                QCOMPARE(SettingsStore::readBinary(other, root, QStringLiteral("Service_PSK")), std::nullopt);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
