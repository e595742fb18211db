// Picture items prepared by their workers under the one image slot of the process: the side files
// of a photo, a broken picture, and several items waiting for the slot or cancelled.
#include "automationresult.h"
#include "cancelevent.h"
#include "documentrecord.h"
#include "imageslot.h"
#include "noticelog.h"
#include "screenshot.h"
#include "sharefileui.h"
#include "testfiles.h"
#include "thumbnailbox.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using R = AutomationResult;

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
        control->put_URL(url);
        control->put_SavePath(url);
        control->put_FolderCache(cache);
        control->put_ScaleToSize(scale);
        control->put_InitialThumbnailPath(cache + QStringLiteral("/../initial.png"));
        control->put_FailedThumbnailPath(cache + QStringLiteral("/../failed.png"));
        control->put_ParentWindow(&parent);
    }

    QString get(qint32 (IShareFileUI::*getter)(QString&)) const
    {
        QString text;
        (control.get()->*getter)(text);
        return text;
    }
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
        record.fromText(get(&IShareFileUI::get_DocumentDetails));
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
    void smallPictureIsShownItself();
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
    QCOMPARE(item.control->OpenURL(), R::S_OK);
    QCOMPARE(item.shownPicture(), m_cache + QStringLiteral("/../initial.png"));
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, preparationTimeoutMs);

    const QString savePath = item.get(&IShareFileUI::get_SavePath);
    QVERIFY(savePath.startsWith(m_cache + QLatin1Char('/')));
    QVERIFY(savePath.endsWith(QStringLiteral(".jpg")));
    QCOMPARE(pictureSize(savePath), QSize(800, 533));
    const QString base = item.get(&IShareFileUI::get_ThumbnailBasePath);
    QVERIFY(base.startsWith(m_cache + QLatin1Char('/')));
    QCOMPARE(pictureSize(base + QStringLiteral(".qz_thumb")), QSize(100, 66));
    QCOMPARE(pictureSize(base + QStringLiteral(".qz_icon")), QSize(48, 32));
    QCOMPARE(item.control->thumbnailResult(), 1);
    QCOMPARE(item.shownPicture(), base + QStringLiteral(".qz_thumb"));
    QVERIFY(item.thumbnailBox().hasPicture());
    const DocumentRecord details = item.details();
    QCOMPARE(QSize(details.width, details.height), QSize(800, 533));
    QCOMPARE(item.parent.notices.first(), (NoticeLog::Notice { ControlNotice::PrepareNotice, 0 }));
    item.control->put_DocumentName(QStringLiteral("Holiday"));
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
    QCOMPARE(item.get(&IShareFileUI::get_SavePath), broken);
    QCOMPARE(item.get(&IShareFileUI::get_ThumbnailBasePath), QString());
    QCOMPARE(item.control->thumbnailResult(), 0);
    // Nothing half-written is left for the upload.
    QVERIFY(QDir(m_cache).entryList({ QStringLiteral("*.JPG") }, QDir::Files).isEmpty());
}

void PicturesTest::smallPictureIsShownItself()
{
    const QString small = m_dir.filePath(QStringLiteral("small.bmp"));
    QVERIFY(writePhoto(small, QSize(40, 30), "BMP"));
    Item item(small, m_cache);
    item.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, preparationTimeoutMs);
    QCOMPARE(item.control->thumbnailResult(), 2);
    QCOMPARE(item.get(&IShareFileUI::get_ThumbnailBasePath), QString());
    QCOMPARE(item.get(&IShareFileUI::get_SavePath), small);
    QCOMPARE(item.shownPicture(), small);
}

// A second pass with a larger size must not keep the smaller file of the first pass.
void PicturesTest::laterPassStartsFromTheItemsOwnFile()
{
    const QString picture = m_dir.filePath(QStringLiteral("wide.gif"));
    QVERIFY(writePhoto(picture, QSize(600, 300), "GIF") || writePhoto(picture, QSize(600, 300), "BMP"));
    Item item(picture, m_cache, 400);
    item.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 1, preparationTimeoutMs);
    QCOMPARE(pictureSize(item.get(&IShareFileUI::get_SavePath)), QSize(400, 200));

    item.control->put_ScaleToSize(800);
    item.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(item.parent.readyCount(), 2, preparationTimeoutMs);
    QCOMPARE(item.get(&IShareFileUI::get_SavePath), picture);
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
    QTRY_COMPARE(ImageSlot::instance().waitingCount(), 2);

    // Cancelling a waiting item ends its worker at once, and it reports nothing more.
    QCOMPARE(second.control->CancelPrepare(), R::S_OK);
    QCOMPARE(ImageSlot::instance().waitingCount(), 1);
    QCOMPARE(first.parent.readyCount(), 0);

    ImageSlot::instance().release();
    QTRY_COMPARE_WITH_TIMEOUT(first.parent.readyCount(), 1, preparationTimeoutMs);
    QCoreApplication::processEvents();
    QCOMPARE(second.parent.notices, (QList<NoticeLog::Notice> { { ControlNotice::PrepareNotice, 0 } }));
    QCOMPARE(second.get(&IShareFileUI::get_ThumbnailBasePath), QString());
    QCOMPARE(second.get(&IShareFileUI::get_SavePath), m_photo);

    // Opened again after the cancel, the item prepares normally.
    second.control->OpenURL();
    QTRY_COMPARE_WITH_TIMEOUT(second.parent.readyCount(), 1, preparationTimeoutMs);
    QVERIFY(!second.get(&IShareFileUI::get_ThumbnailBasePath).isEmpty());
}

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
