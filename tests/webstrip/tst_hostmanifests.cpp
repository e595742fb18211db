// Where browsers find webstrip-host: the manifests written into the browsers found in a home folder,
// and `webstrip-host --check` reporting a missing one, one that points elsewhere, one in place and a
// sandboxed browser that cannot reach the host.
#include "hostmanifests.h"
#include "testfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString hostProgram()
{
    // The path is canonical so that it compares equal with the path install() records. For a host
    // that does not exist, QFileInfo gives an empty path.
    return QFileInfo(qEnvironmentVariable("VISTREL_BIN_DIR") + u"/webstrip-host"_s).canonicalFilePath();
}

} // namespace

// m_home is one temporary home shared by every slot. Qt runs the slots in the order they are
// declared, so the checks before install see only what initTestCase wrote.
class TestHostManifests : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QString home(const QString& path) const { return m_home.filePath(path); }

    // The program's report for the test's home, and its exit code.
    int check(QStringList& lines)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The host looks for browsers under HOME, so pointing HOME at the temporary folder keeps
        // the check away from the real home.
        environment.insert(u"HOME"_s, m_home.path());
        program.setProcessEnvironment(environment);
        program.start(hostProgram(), { u"--check"_s });
        // On a timeout, -1 fails every comparison with 0 or 1.
        if (!program.waitForFinished(30000))
            return -1;
        lines = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return program.exitCode();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The first folder has no NativeMessagingHosts folder inside it, and the last one is the
        // sandboxed browser's folder.
        for (const QString& folder : { u".config/chromium"_s, u".config/google-chrome/NativeMessagingHosts"_s,
                 u".mozilla/native-messaging-hosts"_s, u".var/app/org.chromium.Chromium/config/chromium"_s })
            QVERIFY(QDir().mkpath(home(folder)));
        const QString name = HostManifests::manifestFileName();
        // One manifest points at this very host, so it should count as in place.
        QVERIFY(writeFile(home(u".config/google-chrome/NativeMessagingHosts/"_s + name),
            QJsonDocument(HostManifests::manifest(HostManifests::Family::Chromium, hostProgram())).toJson()));
        // This manifest points at a host somewhere else, so the check should name that path.
        QVERIFY(writeFile(home(u".mozilla/native-messaging-hosts/"_s + name),
            QJsonDocument(HostManifests::manifest(HostManifests::Family::Firefox, u"/opt/old/webstrip-host"_s))
                .toJson()));
    }

    void checkReportsEachBrowser()
    {
        QStringList lines;
        // Exit code 1 means at least one browser cannot reach the host. The four lines come in a
        // fixed order of browsers.
        QCOMPARE(check(lines), 1);
        QCOMPARE(lines.size(), 4);
        const QString name = HostManifests::manifestFileName();
        QCOMPARE(lines[0], u"Chromium: no manifest at "_s + home(u".config/chromium/NativeMessagingHosts/"_s + name));
        QCOMPARE(lines[1],
            u"Google Chrome: manifest in place: "_s + home(u".config/google-chrome/NativeMessagingHosts/"_s + name));
        QVERIFY2(lines[2].startsWith(u"Firefox: the manifest "_s) && lines[2].contains(u"\"/opt/old/webstrip-host\""_s),
            qPrintable(lines[2]));
        QVERIFY2(lines[3].startsWith(u"Chromium (Flatpak): runs as a Flatpak"_s), qPrintable(lines[3]));
    }

    void installThenUninstall()
    {
        // install writes into every browser found, and it overwrites the manifest that points
        // elsewhere.
        QVERIFY(HostManifests::install(m_home.path(), hostProgram()));
        QStringList lines;
        QCOMPARE(check(lines), 0);
        // All three browsers outside the sandbox are now in place, so the exit code is 0 even
        // though the sandboxed one still cannot be reached.
        QCOMPARE(lines.filter(u"manifest in place"_s).size(), 3);
        // Nothing is written into a sandboxed browser, nor for a browser that is not there.
        QVERIFY(!QFileInfo::exists(home(u".var/app/org.chromium.Chromium/config/chromium/NativeMessagingHosts/"_s
            + HostManifests::manifestFileName())));
        QVERIFY(!QFileInfo::exists(home(u".config/vivaldi"_s)));
        const QJsonObject firefox = QJsonDocument::fromJson(
            readAll(home(u".mozilla/native-messaging-hosts/"_s + HostManifests::manifestFileName())))
                                        .object();
        // The Firefox manifest names the allowed add-on identity instead of Chromium's allowed
        // origins.
        QCOMPARE(firefox.value(u"allowed_extensions"_s).toArray(), QJsonArray { HostManifests::firefoxExtensionId });
        QCOMPARE(firefox.value(u"path"_s).toString(), hostProgram());

        // After uninstall, the same three browsers report a missing manifest again.
        QVERIFY(HostManifests::uninstall(m_home.path()));
        QCOMPARE(check(lines), 1);
        QCOMPARE(lines.filter(u"no manifest"_s).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestHostManifests)
#include "tst_hostmanifests.moc"
