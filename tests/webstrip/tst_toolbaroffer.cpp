// The welcome page's offer of the browser extension: for which default browsers it is made, that it
// goes once the extension has run there (its host recorded the version), and the page its link opens.
#include "windows/toolbaroffer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Family = ExtensionInstalls::Family;

// A std::optional must be registered as a metatype before it can serve as a QTest column and be
// read by QFETCH.
Q_DECLARE_METATYPE(std::optional<Family>)

class TestToolbarOffer : public QObject {
    Q_OBJECT

    QTemporaryDir m_folders;

private Q_SLOTS:
    // This points the settings that ExtensionInstalls keeps into the temporary folder, so
    // remember() writes nothing outside it. The "config" folder does not need to exist beforehand.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folders.filePath(u"config"_s))); }

    // command is the default browser's command line. The first word decides the family, and
    // placeholders such as "%u" are ignored.
    void familyOf_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<std::optional<Family>>("family");
        QTest::newRow("firefox-esr") << QStringList { u"/usr/lib/firefox-esr/firefox-esr"_s, u"%u"_s }
                                     << std::optional(Family::Firefox);
        QTest::newRow("chromium") << QStringList { u"/usr/bin/chromium"_s, u"%U"_s } << std::optional(Family::Chromium);
        // Some browsers that are not Chromium itself still count as the Chromium family.
        QTest::newRow("brave") << QStringList { u"brave-browser"_s } << std::optional(Family::Chromium);
        // A browser outside both families, or no command at all, gets no offer.
        QTest::newRow("another browser") << QStringList { u"/usr/bin/epiphany"_s } << std::optional<Family>();
        QTest::newRow("none") << QStringList() << std::optional<Family>();
    }

    void familyOf()
    {
        QFETCH(QStringList, command);
        QFETCH(std::optional<Family>, family);
        QCOMPARE(ToolbarOffer::familyOf(command), family);
    }

    // The host records what the extension reports; only a version reaches the settings file.
    void offerEndsOnceTheExtensionRan()
    {
        // The slot's steps share the recorded settings, so each step depends on the one before it.
        const QStringList firefox { u"firefox"_s };
        QCOMPARE(ToolbarOffer::offer(firefox), std::optional(Family::Firefox));
        // A value carrying a line break and a section header is refused, so the offer still
        // stands.
        QVERIFY(!ExtensionInstalls::remember(Family::Firefox, u"1.0\n[Other]"_s));
        QCOMPARE(ToolbarOffer::offer(firefox), std::optional(Family::Firefox));
        QVERIFY(ExtensionInstalls::remember(Family::Firefox, u"1.0.0"_s));
        QCOMPARE(ExtensionInstalls::version(Family::Firefox), u"1.0.0"_s);
        // After a valid version is recorded, Firefox gets no offer, while Chromium, which has
        // nothing recorded, is still offered one.
        QCOMPARE(ToolbarOffer::offer(firefox), std::optional<Family>());
        QCOMPARE(ToolbarOffer::offer({ u"chromium"_s }), std::optional(Family::Chromium));
    }

    void guideNamesTheExtensionFolder()
    {
        const QString folder = u"/opt/vistrel/share/vistrel/webstrip-extension"_s;
        // The extension folder is the install prefix followed by a fixed path under share.
        QCOMPARE(ToolbarOffer::extensionFolder(u"/opt/vistrel"_s), folder);
        for (const Family family : { Family::Firefox, Family::Chromium }) {
            // writeGuide writes a page into the given cache folder and returns the page's path.
            const QString path = ToolbarOffer::writeGuide(family, folder, m_folders.filePath(u"cache"_s));
            QVERIFY(!path.isEmpty());
            QFile guide(path);
            QVERIFY(guide.open(QIODevice::ReadOnly));
            const QString page = QString::fromUtf8(guide.readAll());
            // Each guide names its own browser's extensions page and the folder to load.
            QVERIFY(page.contains(family == Family::Firefox ? u"about:debugging"_s : u"chrome://extensions"_s));
            QVERIFY(page.contains(folder));
        }
        // A folder that cannot be written gives an empty path instead of a page.
        QVERIFY(ToolbarOffer::writeGuide(Family::Firefox, folder, u"/proc/no/such/folder"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestToolbarOffer)
#include "tst_toolbaroffer.moc"
