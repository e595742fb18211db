// Picture items prepared by their workers under the one image slot of the process: the side files
// of a photo, a broken picture, and several items waiting for the slot or cancelled.
#include "cancelevent.h"
#include "controlhosttest.h"
#include "core/agentsettings.h"
#include "core/documentrecord.h"
#include "imageslot.h"
#include "noticelog.h"
#include "pictureworker.h"
#include "screenshot.h"
#include "sharefileui.h"
#include "testfiles.h"
#include "thumbnailbox.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int preparationTimeoutMs = 60000;

QSize pictureSize(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

// A photo-like picture: a gradient with a few shapes, so the JPEG has real content.
bool writePhoto(const QString& path, const QSize& size, const char* format = "JPG")
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), 128);
    }
    QPainter(&image).fillRect(QRect(QPoint(0, 0), size / 3), Qt::white);
    return image.save(path, format);
}

struct Item {
    NoticeLog parent;
    std::unique_ptr<ShareFileUI> control = std::make_unique<ShareFileUI>();

    Item(const QString& url, const QString& cache, int scale = 800)
    {
        control->setURL(url);
        control->setSavePath(url);
        control->setFolderCache(cache);
        control->setScaleToSize(scale);
        control->setInitialThumbnailPath(cache + QStringLiteral("/../initial.png"));
        control->setFailedThumbnailPath(cache + QStringLiteral("/../failed.png"));
        control->setParentWindow(&parent);
    }

    QString get(QString (IShareFileUI::*getter)() const) const { return (control.get()->*getter)(); }
    // The control makes its thumbnail box when it is first shown, with the picture it was given by then.
    ThumbnailBox& thumbnailBox() const
    {
        control->show();
        return *control->findChild<ThumbnailBox*>();
    }
    QString shownPicture() const { return thumbnailBox().picturePath(); }
    DocumentRecord details() const
    {
        DocumentRecord record;
        record.fromText(get(&IShareFileUI::DocumentDetails));
        return record;
    }
};

}

class PicturesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_cache;
    QString m_photo;

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void photoGetsItsSideFiles();
    void brokenPictureShowsTheFailedThumbnail();
    void smallPictureGetsSideFilesOfItsSize();
    void imageSettingsPassKeepsTheThumbnail();
    void specialFilesFailAtOnce_data();
    void specialFilesFailAtOnce();
    void cancelledJobLeavesNothing();
    void manyItemsDoNotMakeAThreadEach();
    void resourcePicturesAreFound();
    void previewLeavesNoTemporaryFolder();
    void laterPassStartsFromTheItemsOwnFile();
    void itemsWaitForTheSlot();
};

void PicturesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_cache = m_dir.filePath(QStringLiteral("cache"));
    QVERIFY(QDir().mkpath(m_cache));
    m_photo = m_dir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(writePhoto(m_photo, QSize(3000, 2000)));
    QVERIFY(writePhoto(m_dir.filePath(QStringLiteral("initial.png")), QSize(20, 20), "PNG"));
    QVERIFY(writePhoto(m_dir.filePath(QStringLiteral("failed.png")), QSize(20, 20), "PNG"));
}

void PicturesTest::cleanup()
{
    QDir(m_cache).removeRecursively();
    QDir().mkpath(m_cache);
}

void PicturesTest::photoGetsItsSideFiles()
{
    Item item(m_photo, m_cache);
    item.control->OpenURL();
    QCOMPARE(item.shownPicture(), m_cache + QStringLiteral("/../initial.png"));
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, preparationTimeoutMs);

    const QString savePath = item.get(&IShareFileUI::SavePath);
    QVERIFY(savePath.startsWith(m_cache + QLatin1Char('/')));
    QVERIFY(savePath.endsWith(QStringLiteral(".jpg")));
    QCOMPARE(pictureSize(savePath), QSize(800, 533));
    const QString base = item.get(&IShareFileUI::ThumbnailBasePath);
    QVERIFY(base.startsWith(m_cache + QLatin1Char('/')));
    QCOMPARE(pictureSize(base + QStringLiteral(".qz_thumb")), QSize(100, 66));
    QCOMPARE(pictureSize(base + QStringLiteral(".qz_icon")), QSize(48, 32));
    QCOMPARE(item.control->thumbnailResult(), 1);
    QCOMPARE(item.shownPicture(), base + QStringLiteral(".qz_thumb"));
    QVERIFY(item.thumbnailBox().hasPicture());
    const DocumentRecord details = item.details();
    QCOMPARE(QSize(details.width, details.height), QSize(800, 533));
    QCOMPARE(item.parent.notices.first(), NoticeLog::started());
    item.control->setDocumentName(QStringLiteral("Holiday"));
    item.control->show();
    item.control->resize(700, 350);
    saveScreenshot(*item.control, QStringLiteral("itemsheet-prepared-photo"));
}

void PicturesTest::brokenPictureShowsTheFailedThumbnail()
{
    const QString broken = m_dir.filePath(QStringLiteral("broken.JPG"));
    const QByteArray photo = readAll(m_photo);
    QVERIFY(writeFile(broken, photo.left(photo.size() / 2)));
    Item item(broken, m_cache);
    item.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, preparationTimeoutMs);
    QCOMPARE(item.shownPicture(), m_cache + QStringLiteral("/../failed.png"));
    QCOMPARE(item.get(&IShareFileUI::SavePath), broken);
    QCOMPARE(item.get(&IShareFileUI::ThumbnailBasePath), QString());
    QCOMPARE(item.control->thumbnailResult(), 0);
    // Nothing half-written is left for the upload.
    QVERIFY(QDir(m_cache).entryList({ QStringLiteral("*.JPG") }, QDir::Files).isEmpty());
}

// A picture that already fits is uploaded as it is, with side files of its own size, which the
// progress window and the folder's pages show.
void PicturesTest::smallPictureGetsSideFilesOfItsSize()
{
    const QString small = m_dir.filePath(QStringLiteral("small.bmp"));
    QVERIFY(writePhoto(small, QSize(40, 30), "BMP"));
    Item item(small, m_cache);
    item.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, preparationTimeoutMs);
    QCOMPARE(item.control->thumbnailResult(), 1);
    const QString base = item.get(&IShareFileUI::ThumbnailBasePath);
    QVERIFY(!base.isEmpty());
    QCOMPARE(pictureSize(base + QStringLiteral(".qz_thumb")), QSize(40, 30));
    QCOMPARE(pictureSize(base + QStringLiteral(".qz_icon")), QSize(40, 30));
    QCOMPARE(item.get(&IShareFileUI::SavePath), small);
    QCOMPARE(item.shownPicture(), base + QStringLiteral(".qz_thumb"));
}

// After "Image Settings" the pictures-only pass finds the side files made: the item keeps showing
// its thumbnail, and the file the first pass prepared is not left behind.
void PicturesTest::imageSettingsPassKeepsTheThumbnail()
{
    Item item(m_photo, m_cache);
    item.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, preparationTimeoutMs);
    const QString base = item.get(&IShareFileUI::ThumbnailBasePath);
    const QString firstPrepared = item.get(&IShareFileUI::SavePath);
    QVERIFY(firstPrepared.startsWith(m_cache));

    item.control->setScaleToSize(400);
    item.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 2, preparationTimeoutMs);
    QCOMPARE(item.get(&IShareFileUI::ThumbnailBasePath), base);
    QCOMPARE(item.control->thumbnailResult(), 1);
    QCOMPARE(item.shownPicture(), base + QStringLiteral(".qz_thumb"));
    QCOMPARE(pictureSize(item.get(&IShareFileUI::SavePath)), QSize(400, 266));
    QVERIFY(!QFile::exists(firstPrepared));
    QVERIFY(QFile::exists(m_photo));

    // Back to the picture's own size: nothing prepared is left, the photo itself stays.
    item.control->setScaleToSize(-1);
    item.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 3, preparationTimeoutMs);
    QCOMPARE(item.get(&IShareFileUI::SavePath), m_photo);
    QCOMPARE(item.shownPicture(), base + QStringLiteral(".qz_thumb"));
    QCOMPARE(QDir(m_cache).entryList({ QStringLiteral("*.jpg") }, QDir::Files), QStringList());
    QVERIFY(QFile::exists(m_photo));
}

// A pipe or a link to a device named like a photo is refused at once: it neither blocks the one
// image slot of the process nor grows memory, and the next picture is prepared as usual.
void PicturesTest::specialFilesFailAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("pipe") << QStringLiteral("pipe.jpg");
    QTest::newRow("link to a device") << QStringLiteral("zero.jpg");
}

void PicturesTest::specialFilesFailAtOnce()
{
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    const bool pipe = name == QStringLiteral("pipe.jpg");
    QVERIFY(
        pipe ? mkfifo(QFile::encodeName(path).constData(), 0600) == 0 : QFile::link(QStringLiteral("/dev/zero"), path));
    {
        Item special(path, m_cache);
        special.control->OpenURL();
        QTRY_COMPARE_WITH_TIMEOUT(special.parent.readyCount(), 1, 10000);
        QCOMPARE(special.shownPicture(), m_cache + QStringLiteral("/../failed.png"));
        QCOMPARE(special.control->pictureError(), name + QStringLiteral(" is not a regular file"));
        QCOMPARE(special.thumbnailBox().toolTip(), special.control->pictureError());
        QCOMPARE(special.get(&IShareFileUI::SavePath), path);
        if (pipe) {
            // A worker blocked on the pipe would be let go here, so the test ends either way.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
    }
    Item next(m_photo, m_cache);
    next.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(next.parent.readyCount(), 1, preparationTimeoutMs);
    QCOMPARE(next.control->thumbnailResult(), 1);
}

// Cancelling or closing never waits for a job under way; the job stops, removes what it wrote and
// posts nothing.
void PicturesTest::cancelledJobLeavesNothing()
{
    CancelEvent testCancel;
    QVERIFY(ImageSlot::instance().acquire(testCancel));
    auto item = std::make_unique<Item>(m_photo, m_cache);
    item->control->OpenURL();
    QTRY_COMPARE(ImageSlot::instance().waitingCount(), 1);
    item->control->CancelPrepare();
    ImageSlot::instance().release();
    QVERIFY(PictureWorker::waitForIdle(preparationTimeoutMs));

    // Under way: the control goes while its job runs.
    auto running = std::make_unique<Item>(m_photo, m_cache);
    running->control->OpenURL();
    QTRY_VERIFY(!running->parent.notices.isEmpty());
    QTest::qWait(1);
    running->control.reset();
    QVERIFY(PictureWorker::waitForIdle(preparationTimeoutMs));
    QCoreApplication::processEvents();
    QCOMPARE(item->parent.readyCount(), 0);
    QCOMPARE(running->parent.readyCount(), 0);
    QCOMPARE(QDir(m_cache).entryList(QDir::Files), QStringList());
}

// However many pictures wait, they share one bounded pool of threads.
void PicturesTest::manyItemsDoNotMakeAThreadEach()
{
    const auto threadCount
        = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    CancelEvent testCancel;
    QVERIFY(ImageSlot::instance().acquire(testCancel));
    const qsizetype before = threadCount();
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < 30; ++i) {
        items.push_back(std::make_unique<Item>(m_photo, m_cache));
        items.back()->control->OpenURL();
    }
    QTRY_COMPARE(ImageSlot::instance().waitingCount(), 1);
    QCoreApplication::processEvents();
    QVERIFY2(threadCount() - before <= 1, qPrintable(QString::number(threadCount() - before)));
    items.clear();
    ImageSlot::instance().release();
    QVERIFY(PictureWorker::waitForIdle(preparationTimeoutMs));
}

// The upload window names two pictures in its resource folder; they are there, and an item shows
// them while its picture waits to be prepared and when it could not be.
void PicturesTest::resourcePicturesAreFound()
{
    const QString resources = AgentSettings::instance().resourceFolder();
    for (const QString& name : { QStringLiteral("thumb.bmp"), QStringLiteral("failed_thumb.bmp") })
        QCOMPARE(QImageReader(resources + QLatin1Char('/') + name).format(), QByteArray("bmp"));

    const QString broken = m_dir.filePath(QStringLiteral("broken photo.jpg"));
    QVERIFY(writeFile(broken, "this is no photo\n"));
    Item item(broken, m_cache);
    item.control->setInitialThumbnailPath(resources + QStringLiteral("/thumb.bmp"));
    item.control->setFailedThumbnailPath(resources + QStringLiteral("/failed_thumb.bmp"));
    item.control->setDocumentName(QStringLiteral("broken photo"));
    CancelEvent testCancel;
    QVERIFY(ImageSlot::instance().acquire(testCancel));
    item.control->OpenURL();
    QTRY_COMPARE(ImageSlot::instance().waitingCount(), 1);
    item.control->resize(700, 350);
    QCOMPARE(item.shownPicture(), resources + QStringLiteral("/thumb.bmp"));
    QVERIFY(item.thumbnailBox().hasPicture());
    saveScreenshot(*item.control, QStringLiteral("itemsheet-picture-being-prepared"));
    ImageSlot::instance().release();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, preparationTimeoutMs);
    QCOMPARE(item.shownPicture(), resources + QStringLiteral("/failed_thumb.bmp"));
    QVERIFY(item.thumbnailBox().hasPicture());
    saveScreenshot(*item.control, QStringLiteral("itemsheet-broken-picture"));
}

// itemsheet-preview given a cache folder makes no other.
void PicturesTest::previewLeavesNoTemporaryFolder()
{
    const QString preview = QStringLiteral(ITEMSHEET_PREVIEW);
    QTemporaryDir temporary;
    const QString picture = m_dir.filePath(QStringLiteral("preview.bmp"));
    QVERIFY(writePhoto(picture, QSize(40, 30), "BMP"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(preview,
        { QStringLiteral("--cache"), m_cache, QStringLiteral("--screenshot"),
            m_dir.filePath(QStringLiteral("preview.png")), picture });
    QVERIFY(process.waitForFinished(preparationTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A second pass with a larger size must not keep the smaller file of the first pass.
void PicturesTest::laterPassStartsFromTheItemsOwnFile()
{
    const QString picture = m_dir.filePath(QStringLiteral("wide.gif"));
    QVERIFY(writePhoto(picture, QSize(600, 300), "GIF") || writePhoto(picture, QSize(600, 300), "BMP"));
    Item item(picture, m_cache, 400);
    item.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, preparationTimeoutMs);
    QCOMPARE(pictureSize(item.get(&IShareFileUI::SavePath)), QSize(400, 200));

    item.control->setScaleToSize(800);
    item.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 2, preparationTimeoutMs);
    QCOMPARE(item.get(&IShareFileUI::SavePath), picture);
    const DocumentRecord details = item.details();
    QCOMPARE(QSize(details.width, details.height), QSize(600, 300));
}

void PicturesTest::itemsWaitForTheSlot()
{
    // The test holds the slot, so both items' workers must wait for it.
    CancelEvent testCancel;
    QVERIFY(ImageSlot::instance().acquire(testCancel));
    Item first(m_photo, m_cache);
    Item second(m_photo, m_cache);
    first.control->OpenURL();
    second.control->OpenURL();
    // The first waits for the slot; the second waits for its turn behind it.
    QTRY_COMPARE(ImageSlot::instance().waitingCount(), 1);

    // Cancelling a waiting item ends its job at once, and it reports nothing more.
    second.control->CancelPrepare();
    QCOMPARE(ImageSlot::instance().waitingCount(), 1);
    QCOMPARE(first.parent.readyCount(), 0);

    ImageSlot::instance().release();
    QTRY_COMPARE_WITH_TIMEOUT(first.parent.readyCount(), 1, preparationTimeoutMs);
    QCoreApplication::processEvents();
    QCOMPARE(second.parent.notices, QList<NoticeLog::Notice> { NoticeLog::started() });
    QCOMPARE(second.get(&IShareFileUI::ThumbnailBasePath), QString());
    QCOMPARE(second.get(&IShareFileUI::SavePath), m_photo);

    // Opened again after the cancel, the item prepares normally.
    second.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(second.parent.readyCount(), 1, preparationTimeoutMs);
    QVERIFY(!second.get(&IShareFileUI::ThumbnailBasePath).isEmpty());
}

CONTROL_HOST_TEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
