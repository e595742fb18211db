#include "core/agentsettings.h"
#include "core/settingsstore.h"
#include "settings/settingshive.h"
#include "settingssandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using Hive = SettingsHive::Hive;
using AddressBuilder = std::function<QString(const AgentSettings&)>;
Q_DECLARE_METATYPE(AddressBuilder)
Q_DECLARE_METATYPE(std::optional<quint32>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString appPathKey = QStringLiteral("Software\\Norvane\\Vistrel\\AppPath");
const QString serviceKey = QStringLiteral("Software\\Norvane\\Vistrel\\ServiceAddress");
const QString internetKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

void setServiceAddress(const QString& host, std::optional<quint32> port)
{
    SettingsHive machine(Hive::Machine);
    QVERIFY(machine.setText(serviceKey, QString(), host));
    if (port)
        QVERIFY(machine.setNumber(serviceKey, QStringLiteral("Port"), *port));
}

} // namespace

class TestAgentSettings : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;

private Q_SLOTS:
    void init()
    {
        m_sandbox = std::make_unique<SettingsSandbox>();
        QVERIFY(m_sandbox->isValid());
        m_sandbox->unset("http_proxy");
        m_sandbox->unset("HTTP_PROXY");
    }

    void installedFolders_data()
    {
        QTest::addColumn<QString>("appPath");
        QTest::addColumn<QString>("installFolder");

        QTest::newRow("plain") << QStringLiteral("inst") << QStringLiteral("inst");
        QTest::newRow("trailing slash") << QStringLiteral("inst/") << QStringLiteral("inst");
    }

    void installedFolders()
    {
        QFETCH(QString, appPath);
        QFETCH(QString, installFolder);
        QVERIFY(SettingsHive(Hive::Machine).setText(appPathKey, QString(), m_sandbox->filePath(appPath)));

        const AgentSettings settings;
        const QString expected = m_sandbox->filePath(installFolder);
        QCOMPARE(settings.installFolder(), expected);
        QCOMPARE(settings.resourceFolder(), expected + QStringLiteral("/share/vistrel/res"));
        QCOMPARE(settings.cacheFolder(), expected + QStringLiteral("/Cache"));
        QVERIFY(QFileInfo(expected + QStringLiteral("/Cache")).isDir());
    }

    // An install folder this user cannot write in (a system-wide /usr) gives the user's own cache;
    // a path through a file stands for it, since it holds even for root.
    void cacheFolderFallsBackToTheUsersCache()
    {
        QFile blocker(m_sandbox->filePath(QStringLiteral("usr")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(SettingsHive(Hive::Machine).setText(appPathKey, QString(), blocker.fileName()));
        m_sandbox->set("XDG_CACHE_HOME", m_sandbox->cacheHome());

        const QString folder = AgentSettings().cacheFolder();
        QCOMPARE(folder, m_sandbox->filePath(QStringLiteral("cache/vistrel")));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void installFolderDefaultsToTheProgramsPrefix()
    {
        QVERIFY(SettingsHive(Hive::Machine).setText(appPathKey, QString(), QString()));
        const QString prefix = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath();
        QCOMPARE(AgentSettings().installFolder(), prefix);
    }

    void serviceBaseAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<std::optional<quint32>>("port");
        QTest::addColumn<QString>("address");

        QTest::newRow("no port") << QStringLiteral("vistrel.test") << std::optional<quint32>()
                                 << QStringLiteral("http://vistrel.test/");
        QTest::newRow("port 80") << QStringLiteral("vistrel.test") << std::optional<quint32>(80)
                                 << QStringLiteral("http://vistrel.test/");
        QTest::newRow("port 0") << QStringLiteral("vistrel.test") << std::optional<quint32>(0)
                                << QStringLiteral("http://vistrel.test/");
        QTest::newRow("port 8080") << QStringLiteral("127.0.0.1") << std::optional<quint32>(8080)
                                   << QStringLiteral("http://127.0.0.1:8080/");
        QTest::newRow("no host") << QString() << std::optional<quint32>() << QStringLiteral("http:///");
    }

    void serviceBaseAddress()
    {
        QFETCH(QString, host);
        QFETCH(std::optional<quint32>, port);
        QFETCH(QString, address);
        setServiceAddress(host, port);

        const AgentSettings settings;
        QCOMPARE(settings.serviceBaseAddress(), address);
        QCOMPARE(settings.endPointUrl(), address + QStringLiteral("services/WebCratesWS"));
    }

    void proxy_data()
    {
        QTest::addColumn<std::optional<quint32>>("enable");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");

        const auto on = std::optional<quint32>(1);
        const auto off = std::optional<quint32>(0);
        const auto unset = std::optional<quint32>();
        const QByteArray lower("http_proxy");
        const QString elsewhere = QStringLiteral("http://env.lan:8080/");

        QTest::newRow("host and port") << on << QStringLiteral("proxy.lan:3128") << lower << elsewhere
                                       << QStringLiteral("proxy.lan") << QStringLiteral("3128");
        QTest::newRow("host alone") << on << QStringLiteral("proxy.lan") << lower << elsewhere
                                    << QStringLiteral("proxy.lan") << QString();
        QTest::newRow("switched off") << off << QStringLiteral("proxy.lan:3128") << lower << elsewhere << QString()
                                      << QString();
        QTest::newRow("on without server") << on << QString() << lower << elsewhere << QString() << QString();
        QTest::newRow("environment") << unset << QString() << lower << elsewhere << QStringLiteral("env.lan")
                                     << QStringLiteral("8080");
        QTest::newRow("environment, upper case")
            << unset << QString() << QByteArray("HTTP_PROXY") << QStringLiteral("http://env.lan:8080")
            << QStringLiteral("env.lan") << QStringLiteral("8080");
        QTest::newRow("environment without scheme") << unset << QString() << lower << QStringLiteral("env.lan:3128")
                                                    << QStringLiteral("env.lan") << QStringLiteral("3128");
        QTest::newRow("environment with path, no port")
            << unset << QString() << lower << QStringLiteral("http://env.lan/some/path") << QStringLiteral("env.lan")
            << QString();
        QTest::newRow("environment with credentials")
            << unset << QString() << lower << QStringLiteral("http://someone:secret@env.lan:3128/")
            << QStringLiteral("env.lan") << QStringLiteral("3128");
        QTest::newRow("environment, IPv6") << unset << QString() << lower << QStringLiteral("http://[::1]:3128")
                                           << QStringLiteral("[::1]") << QStringLiteral("3128");
        QTest::newRow("nothing") << unset << QString() << lower << QString() << QString() << QString();
    }

    void proxy()
    {
        QFETCH(std::optional<quint32>, enable);
        QFETCH(QString, server);
        QFETCH(QByteArray, variable);
        QFETCH(QString, environment);
        QFETCH(QString, host);
        QFETCH(QString, port);

        SettingsHive user(Hive::User);
        if (enable)
            QVERIFY(user.setNumber(internetKey, QStringLiteral("ProxyEnable"), *enable));
        if (!server.isEmpty())
            QVERIFY(user.setText(internetKey, QStringLiteral("ProxyServer"), server));
        m_sandbox->set(variable.constData(), environment);

        const AgentSettings::Proxy expected { host, port };
        QCOMPARE(AgentSettings().proxy(), expected);
    }

    void proxySwitchedOnLaterIsPickedUp()
    {
        const AgentSettings settings;
        QCOMPARE(settings.proxy(), AgentSettings::Proxy());

        SettingsHive user(Hive::User);
        QVERIFY(user.setNumber(internetKey, QStringLiteral("ProxyEnable"), 1));
        QVERIFY(user.setText(internetKey, QStringLiteral("ProxyServer"), QStringLiteral("proxy.lan:3128")));
        const AgentSettings::Proxy first { QStringLiteral("proxy.lan"), QStringLiteral("3128") };
        QCOMPARE(settings.proxy(), first);

        // Once known, the proxy stays for the life of the agent.
        QVERIFY(user.setText(internetKey, QStringLiteral("ProxyServer"), QStringLiteral("other.lan:8080")));
        QCOMPARE(settings.proxy(), first);
    }

    void serviceAddresses_data()
    {
        QTest::addColumn<AddressBuilder>("build");
        QTest::addColumn<QString>("expected");

        const QString token = QStringLiteral("T0K3N");
        const QString none;
        const QString folder = QStringLiteral("9f1c-44");

        QTest::newRow("my page") << AddressBuilder([=](const AgentSettings& s) {
            return s.serviceUrl(token);
        }) << QStringLiteral("http://vistrel.test:8080/SignInAction.qz?action=checksign&token=T0K3N");
        QTest::newRow("my page, no token")
            << AddressBuilder([=](const AgentSettings& s) { return s.serviceUrl(none); })
            << QStringLiteral("http://vistrel.test:8080/SignInAction.qz?action=checksign");
        QTest::newRow("new account") << AddressBuilder([=](const AgentSettings& s) {
            return s.newAccountUrl();
        }) << QStringLiteral("http://vistrel.test:8080/NewAccountAction.qz?action=init&source=client");
        QTest::newRow("forgotten password")
            << AddressBuilder([=](const AgentSettings& s) { return s.forgotPasswordUrl(); })
            << QStringLiteral("http://vistrel.test:8080/forgotpassword/");
        QTest::newRow("help") << AddressBuilder([=](const AgentSettings& s) {
            return s.helpUrl(QStringLiteral("pageVoice.jsp"));
        }) << QStringLiteral("http://vistrel.test:8080/help/pageVoice.jsp");
        QTest::newRow("folder") << AddressBuilder([=](const AgentSettings& s) {
            return s.serviceFolderUrl(folder, token);
        }) << QStringLiteral("http://vistrel.test:8080/webfolder/9f1c-44/?token=T0K3N&refresh=1");
        QTest::newRow("folder, no token")
            << AddressBuilder([=](const AgentSettings& s) { return s.serviceFolderUrl(folder, none); })
            << QStringLiteral("http://vistrel.test:8080/webfolder/9f1c-44/?token=&refresh=1");
        QTest::newRow("slideshow") << AddressBuilder(
            [=](const AgentSettings& s) { return s.slideshowEditorUrl(folder, token); })
                                   << QStringLiteral("http://vistrel.test:8080//SlideShowEditorAction.qz?action=init"
                                                     "&folderUUID=9f1c-44&token=T0K3N");
        QTest::newRow("slideshow, no token")
            << AddressBuilder([=](const AgentSettings& s) { return s.slideshowEditorUrl(folder, none); })
            << QStringLiteral("http://vistrel.test:8080//SlideShowEditorAction.qz?action=init&folderUUID=9f1c-44");
        QTest::newRow("tags") << AddressBuilder([=](const AgentSettings& s) {
            return s.tagsUrl(QStringLiteral("sea sun"), token);
        }) << QStringLiteral("http://vistrel.test:8080/_t_/sea sun/?token=T0K3N&source=client");
        QTest::newRow("no tags, no token")
            << AddressBuilder([=](const AgentSettings& s) { return s.tagsUrl(none, none); })
            << QStringLiteral("http://vistrel.test:8080/_t_/?source=client");
        QTest::newRow("profile") << AddressBuilder([=](const AgentSettings& s) { return s.socialKinUrl(token); })
                                 << QStringLiteral("http://vistrel.test:8080/socialkin/?token=T0K3N&source=client");
        QTest::newRow("profile, no token")
            << AddressBuilder([=](const AgentSettings& s) { return s.socialKinUrl(none); })
            << QStringLiteral("http://vistrel.test:8080/socialkin/?source=client");
    }

    void serviceAddresses()
    {
        QFETCH(AddressBuilder, build);
        QFETCH(QString, expected);
        setServiceAddress(QStringLiteral("vistrel.test"), 8080);
        QCOMPARE(build(AgentSettings()), expected);
    }

    void videoRecorderAddress_data()
    {
        QTest::addColumn<std::optional<QString>>("encoder");
        QTest::addColumn<QString>("expected");

        const QString plain = QStringLiteral("http://vistrel.test/download/video.jsp");
        const QString withPlayer = plain + QStringLiteral("?wmp=1");
        QTest::newRow("missing") << std::optional<QString>() << plain;
        QTest::newRow("marked not available") << std::optional(QStringLiteral("DEFAULTna")) << plain;
        QTest::newRow("installed") << std::optional(QStringLiteral("wmv1vcm.dll")) << withPlayer;
        QTest::newRow("empty") << std::optional(QString()) << withPlayer;
    }

    void videoRecorderAddress()
    {
        QFETCH(std::optional<QString>, encoder);
        QFETCH(QString, expected);
        setServiceAddress(QStringLiteral("vistrel.test"), std::nullopt);
        if (encoder) {
            QVERIFY(
                SettingsHive(Hive::Classes)
                    .setText(QStringLiteral("Windows Media\\WMSDK\\VideoEncode"), QStringLiteral("WMV1"), *encoder));
        }
        QCOMPARE(AgentSettings().videoRecorderUrl(), expected);
    }

    void firstUseFromManyThreads()
    {
        setServiceAddress(QStringLiteral("vistrel.test"), 8080);
        QVERIFY(
            SettingsHive(Hive::Machine).setText(appPathKey, QString(), m_sandbox->filePath(QStringLiteral("inst"))));

        const AgentSettings settings;
        std::vector<QString> seen(8);
        std::vector<std::thread> threads;
        for (QString& result : seen) {
            threads.emplace_back([&settings, &result] {
                result = settings.serviceBaseAddress() + QLatin1Char('|') + settings.cacheFolder() + QLatin1Char('|')
                    + settings.proxy().host;
            });
        }
        for (std::thread& thread : threads)
            thread.join();

        const QString expected = QStringLiteral("http://vistrel.test:8080/|")
            + m_sandbox->filePath(QStringLiteral("inst/Cache")) + QLatin1Char('|');
        for (const QString& result : seen)
            QCOMPARE(result, expected);
    }
};

QTEST_GUILESS_MAIN(TestAgentSettings)
#include "tst_agentsettings.moc"
