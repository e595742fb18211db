// Word items converted to HTML by the real LibreOffice: the page and its pictures in the cache
// folder, what is not converted, and every failure leaving the Word file to be uploaded unchanged.
#include "conversionslot.h"
#include "converterprofile.h"
#include "noticelog.h"
#include "sharefileui.h"
#include "testfiles.h"
#include "ui/controlhost.h"
#include "wordconverter.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

namespace {

// Two minutes, the limit for each wait on LibreOffice or on an item becoming ready; the ten-item
// test multiplies it by the number of items.
constexpr int conversionTimeoutMs = 120000;
// When this is the first argument, main acts as a converting host instead of running the tests;
// conversionEndsWithItsHost starts the program this way and then kills it.
const QString hostArgument = QStringLiteral("--convert-as-host");

// How many processes run LibreOffice on `profile`.
int processesOn(const QString& profile)
{
    // The profile's UserInstallation argument in local 8-bit bytes, compared with each whole
    // NUL-separated argument of a process's command line, so a process counts only when one
    // argument matches it exactly.
    const QByteArray argument = ConverterProfile::userInstallationArgument(profile).toLocal8Bit();
    int count = 0;
    // Every directory under /proc is tried; those that are not processes, or whose cmdline cannot
    // be opened, are simply not counted.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().split('\0').contains(argument))
            ++count;
    }
    return count;
}

// A 16 x 16 red PNG, the picture of the test document.
QByteArray redSquarePng()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A small flat OpenDocument text with a heading, a paragraph and, when asked, a picture.
QByteArray flatOdt(bool withPicture)
{
    // "Trip report" is the text the conversion tests look for in the page they get back.
    QByteArray body = "<text:h text:outline-level=\"1\">Trip report</text:h><text:p>We went to the sea.</text:p>";
    // The picture is embedded as base64 PNG in a draw:frame, so a converted page must carry it as
    // a separate image file.
    if (withPicture)
        body += "<text:p><draw:frame draw:name=\"pic\" svg:width=\"2cm\" svg:height=\"2cm\" "
                "text:anchor-type=\"as-char\">"
                "<draw:image><office:binary-data>"
            + redSquarePng().toBase64() + "</office:binary-data></draw:image></draw:frame></text:p>";
    // A flat document is one XML file with every namespace declared on office:document, and
    // LibreOffice reads it directly as the .fodt source.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
           "<office:body><office:text>"
        + body + "</office:text></office:body></office:document>\n";
}

// One item under test: the parent NoticeLog is polled through readyCount to learn that the control
// has finished, whether it converted or not.
struct WordItem {
    // Declared before control, so it is built first and destroyed after the control that holds it
    // as its parent window.
    NoticeLog parent;
    ShareFileUI control;

    WordItem(const QString& url, const QString& cache)
    {
        // URL and save path both start at the Word file; after a conversion the tests expect both
        // on the page in the cache, and after a failure the save path is still the Word file.
        control.setURL(url);
        control.setSavePath(url);
        control.setFolderCache(cache);
        control.setConvertDocumentSettings(1);
        // The details take their name from this: "Report.htm" after a conversion, "Report.doc"
        // when the Word file itself is uploaded.
        control.setDocumentName(QStringLiteral("Report"));
        control.setParentWindow(&parent);
    }
    QString savePath() const { return control.SavePath(); }
};

// What the cache folder holds apart from the converter's kept profiles.
QStringList cacheEntries(const QString& cache)
{
    QStringList entries = QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The converter keeps its profiles in QZ-converter between conversions, so that entry is left
    // out of what tests compare and of what cleanup deletes.
    entries.removeAll(QStringLiteral("QZ-converter"));
    return entries;
}

}

class WordConversionTest : public QObject {
    Q_OBJECT

private:
    // Holds the sources, the made documents, their LibreOffice profile and the shared cache;
    // everything in it is deleted with the test object.
    QTemporaryDir m_dir;
    QString m_cache;
    QString m_document; // with a picture
    QString m_plainDocument; // without

    // Makes name.<format> (doc unless told) from a flat OpenDocument text with LibreOffice, in a
    // profile of the test's own.
    QString makeDocument(const QString& name, bool withPicture, const QString& format = QStringLiteral("doc"))
    {
        // LibreOffice names its output after the source in the same folder; for example, "Trip
        // report.fodt" becomes "Trip report.doc".
        const QString source = m_dir.filePath(name + QStringLiteral(".fodt"));
        if (!writeFile(source, flatOdt(withPicture)))
            return {};
        QProcess soffice;
        // A profile folder of its own keeps this run of LibreOffice apart from the user's profile
        // and from the converter's profiles.
        soffice.start(QStringLiteral("soffice"),
            { QStringLiteral("-env:UserInstallation=")
                    + QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("profile"))).toString(),
                QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format,
                QStringLiteral("--outdir"), m_dir.path(), source });
        // The exit status is not looked at; only a non-empty output file counts, so an empty path
        // means the document could not be made.
        soffice.waitForFinished(conversionTimeoutMs);
        const QString document = m_dir.filePath(name + QLatin1Char('.') + format);
        return QFileInfo(document).size() > 0 ? document : QString();
    }

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void convertsToOnePageWithItsPictures_data();
    void convertsToOnePageWithItsPictures();
    void todaysFormatsAreConverted_data();
    void todaysFormatsAreConverted();
    void withoutLibreOfficeTheWordFileIsUploaded();
    void timeOutLeavesNothing();
    void tenDocumentsInOneWindowAllConvert();
    void conversionEndsWithItsHost();
    void staleProfileIsRecovered();
};

void WordConversionTest::initTestCase()
{
    // Without LibreOffice the whole class is skipped rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice (soffice) is not installed; scripts/install-deps.sh installs it");
    m_cache = m_dir.filePath(QStringLiteral("cache"));
    QVERIFY(QDir().mkpath(m_cache));
    // Both documents are made once and shared by all test functions; cleanup empties the cache
    // between functions.
    m_document = makeDocument(QStringLiteral("Trip report"), true);
    m_plainDocument = makeDocument(QStringLiteral("plain"), false);
    QVERIFY(!m_document.isEmpty());
    QVERIFY(!m_plainDocument.isEmpty());
}

void WordConversionTest::cleanup()
{
    // Runs after every test function, so each one starts with a cache that holds only the kept
    // profiles.
    for (const QString& entry : cacheEntries(m_cache)) {
        const QString path = QDir(m_cache).filePath(entry);
        // Pictures folders are directories and pages are files, so each needs its own removal
        // call.
        QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    }
}

void WordConversionTest::convertsToOnePageWithItsPictures_data()
{
    QTest::addColumn<bool>("withPicture");
    QTest::newRow("with a picture") << true;
    QTest::newRow("text only") << false;
}

void WordConversionTest::convertsToOnePageWithItsPictures()
{
    QFETCH(bool, withPicture);
    WordItem item(withPicture ? m_document : m_plainDocument, m_cache);
    // The conversion runs without blocking; readyCount reaching 1 marks the item as done.
    item.control.OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, conversionTimeoutMs);
    QCOMPARE(item.control.conversionError(), QString());

    const QString page = item.savePath();
    QCOMPARE(QFileInfo(page).absolutePath(), QFileInfo(m_cache).absoluteFilePath());
    QVERIFY(page.endsWith(QStringLiteral(".htm")));
    // The item's URL moves from the Word file to the page.
    QCOMPARE(item.control.URL(), page);
    const QByteArray html = readAll(page);
    QVERIFY(html.contains("Trip report"));

    // WordConverter derives the pictures folder from the page path; the HTML must refer to the
    // single picture by the relative path "folder/file".
    const QString pictures = WordConverter::picturesFolder(page);
    QStringList expected { QFileInfo(page).fileName() };
    if (withPicture) {
        const QStringList files = QDir(pictures).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(html.contains(QFile::encodeName(QFileInfo(pictures).fileName() + QLatin1Char('/') + files.first())));
        expected.append(QFileInfo(pictures).fileName());
    }
    // One page (and its pictures folder); no work files are left.
    expected.sort();
    // Comparing the sorted lists proves nothing else, such as a work file of the conversion, was
    // left in the cache.
    QCOMPARE(cacheEntries(m_cache), expected);
    const QString details = item.control.DocumentDetails();
    QVERIFY(details.contains(QStringLiteral("n=\"Report.htm\"")));
}

void WordConversionTest::todaysFormatsAreConverted_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("docx") << QStringLiteral("docx");
    QTest::newRow("odt") << QStringLiteral("odt");
}

void WordConversionTest::todaysFormatsAreConverted()
{
    QFETCH(QString, format);
    // Both rows use the base name "letter" and differ only in extension, so neither overwrites the
    // other.
    const QString document = makeDocument(QStringLiteral("letter"), false, format);
    QVERIFY(!document.isEmpty());
    WordItem item(document, m_cache);
    item.control.OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, conversionTimeoutMs);
    QCOMPARE(item.control.conversionError(), QString());
    QVERIFY(item.savePath().endsWith(QStringLiteral(".htm")));
    QVERIFY(readAll(item.savePath()).contains("Trip report"));
}

void WordConversionTest::withoutLibreOfficeTheWordFileIsUploaded()
{
    const QByteArray path = qgetenv("PATH");
    // PATH now names a folder that does not exist, so soffice cannot be found; it is restored only
    // after the item is ready, so the whole conversion runs without it.
    qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("no-programs-here"))));
    WordItem item(m_document, m_cache);
    item.control.OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, conversionTimeoutMs);
    qputenv("PATH", path);

    // After the failure the save path is still the Word file, which is then uploaded unchanged.
    QCOMPARE(item.savePath(), m_document);
    QVERIFY(item.control.conversionError().contains(QStringLiteral("soffice")));
    QVERIFY(cacheEntries(m_cache).isEmpty());
    const QString details = item.control.DocumentDetails();
    QVERIFY(details.contains(QStringLiteral("n=\"Report.doc\"")));
}

void WordConversionTest::timeOutLeavesNothing()
{
    // An empty out.htm is put there first; the cache must be empty afterwards, so even an output
    // that existed before the conversion has to be gone.
    const QString output = m_dir.filePath(QStringLiteral("cache/out.htm"));
    QVERIFY(writeFile(output, QByteArray()));
    // The last argument of 1 is expected to make the conversion fail with "did not finish" instead
    // of producing a page.
    const WordConverter::Result result = WordConverter::convert(m_document, output, m_cache, {}, 1);
    QVERIFY(!result.converted);
    QVERIFY(result.error.contains(QStringLiteral("did not finish")));
    QVERIFY(cacheEntries(m_cache).isEmpty());
}

// Ten Word items of one window convert at once: they wait their turn for LibreOffice, and every one
// of them is converted.
void WordConversionTest::tenDocumentsInOneWindowAllConvert()
{
    constexpr int count = 10;
    std::vector<std::unique_ptr<WordItem>> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::make_unique<WordItem>(m_plainDocument, m_cache));
    for (const auto& item : items)
        item->control.OpenURL();
    // Sampled on every poll of QTRY_VERIFY, so it is the highest running count seen, not a
    // measured maximum.
    int mostAtOnce = 0;
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(items.cbegin(), items.cend(),
                                 [&](const auto& item) {
                                     mostAtOnce = std::max(mostAtOnce, ConversionSlot::instance().runningCount());
                                     return item->parent.readyCount() == 1;
                                 }),
        count * conversionTimeoutMs);
    QVERIFY(mostAtOnce <= ConversionSlot::size);
    QStringList pages;
    for (const auto& item : items) {
        QCOMPARE(item->control.conversionError(), QString());
        pages << QFileInfo(item->savePath()).fileName();
    }
    // Each item must get a page of its own; duplicates would mean two items wrote the same file.
    pages.removeDuplicates();
    QCOMPARE(pages.size(), count);
}

// A conversion whose host is killed takes LibreOffice with it, even one that would never end by
// itself (here a converter that hangs, as LibreOffice can on a broken document); the next conversion
// on that profile finds nothing of it: no process, no work files, no half-made page.
void WordConversionTest::conversionEndsWithItsHost()
{
    const QString cache = m_dir.filePath(QStringLiteral("host-cache"));
    const QString programs = m_dir.filePath(QStringLiteral("hanging-converter"));
    QVERIFY(QDir().mkpath(cache) && QDir().mkpath(programs));
    const QString hanging = programs + QStringLiteral("/soffice");
    // A shell script named soffice that starts a sleep and waits on it, so the conversion has a
    // child that never ends by itself; it is found first because its folder leads PATH.
    QVERIFY(writeFile(hanging, "#!/bin/sh\nsleep 600 &\nwait\n"));
    QVERIFY(QFile::setPermissions(hanging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), programs + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    host.setProcessEnvironment(environment);
    // The test program itself is started as the host, with the document and this cache as
    // arguments.
    host.start(QCoreApplication::applicationFilePath(), { hostArgument, m_document, cache });
    QVERIFY(host.waitForStarted());
    // The test waits for a process on profile-0, the sign that the hanging converter has started.
    const QString profile = cache + QStringLiteral("/QZ-converter/profile-0");
    QTRY_VERIFY_WITH_TIMEOUT(processesOn(profile) > 0, conversionTimeoutMs);
    ::kill(pid_t(host.processId()), SIGKILL);
    QVERIFY(host.waitForFinished());
    // The sleeping child has to disappear too, not just the host.
    QTRY_COMPARE_WITH_TIMEOUT(processesOn(profile), 0, conversionTimeoutMs);

    WordItem item(m_plainDocument, cache);
    item.control.OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, conversionTimeoutMs);
    QCOMPARE(item.control.conversionError(), QString());
    // Only the new page remains: nothing of the killed host's out.htm or its pictures.
    QCOMPARE(cacheEntries(cache), QStringList { QFileInfo(item.savePath()).fileName() });
    QCOMPARE(QDir(cache + QStringLiteral("/QZ-converter")).entryList({ QStringLiteral("*-work") }, QDir::Dirs),
        QStringList {});
}

// A profile left by a conversion that died is taken over: a process still running on it is ended, and
// the page that conversion was writing is removed.
void WordConversionTest::staleProfileIsRecovered()
{
    const QString cache = m_dir.filePath(QStringLiteral("stale-cache"));
    const QString profile = cache + QStringLiteral("/QZ-converter/profile-0");
    // Leftovers of a dead conversion: the profile's work folder with out inside, a half-made page
    // with its _files folder, and an "output" file naming the half page's path.
    QVERIFY(QDir().mkpath(profile + QStringLiteral("-work/out")));
    const QString halfMade = cache + QStringLiteral("/QZhalf.TMP.htm");
    QVERIFY(writeFile(halfMade, QByteArray()));
    QVERIFY(QDir().mkpath(cache + QStringLiteral("/QZhalf.TMP_files")));
    QVERIFY(writeFile(profile + QStringLiteral("-work/output"), halfMade.toUtf8()));
    QProcess orphan;
    // With sh -c the argument after the command becomes $0, so the sleeping shell's command line
    // carries the profile argument and processesOn finds it.
    orphan.start(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("sleep 600"), ConverterProfile::userInstallationArgument(profile) });
    QVERIFY(orphan.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(processesOn(profile), 1, conversionTimeoutMs);

    const QString output = cache + QStringLiteral("/page.htm");
    const WordConverter::Result result = WordConverter::convert(m_plainDocument, output, cache, {});
    QVERIFY2(result.converted, qPrintable(result.error));
    QVERIFY(orphan.waitForFinished());
    // The orphan was ended by a signal, which QProcess reports as CrashExit.
    QCOMPARE(orphan.exitStatus(), QProcess::CrashExit);
    // The half page and its _files folder have been removed; only the new page remains.
    QCOMPARE(cacheEntries(cache), QStringList { QStringLiteral("page.htm") });
}

// The test program doubles as a host that converts one document and is killed by the test.
int main(int argc, char** argv)
{
    // Exactly three arguments after the program name, with the host flag first; any other command
    // line runs the tests.
    if (argc == 4 && hostArgument == QLatin1String(argv[1])) {
        // Converting needs no GUI, so a QCoreApplication is enough here.
        QCoreApplication app(argc, argv);
        const QString cache = QString::fromLocal8Bit(argv[3]);
        WordConverter::convert(QString::fromLocal8Bit(argv[2]), cache + QStringLiteral("/out.htm"), cache, {});
        return 0;
    }
    // Called before the QApplication is built.
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    WordConversionTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_wordconversion.moc"
