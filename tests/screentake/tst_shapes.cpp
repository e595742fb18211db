// The capture shapes without a screen: which shape a command line picks, the outlines, the cut-out
// picture of each shape as saved to JPEG, the capture file names and the HTML clipboard text.
#include "handover/capturefile.h"
#include "handover/capturemimedata.h"
#include "handover/htmlclipboardtext.h"
#include "shapes/captureshape.h"
#include "shapes/ellipseshape.h"
#include "shapes/irregularshape.h"
#include "shapes/parallelogramshape.h"
#include "shapes/roundedrectangleshape.h"
#include "shapes/shapechoice.h"
#include "shapes/triangleshape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <typeinfo>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The flat screen's only colour; inside each shape savedCaptureHasTheShape expects this colour and
// outside it expects CaptureShape::backgroundColour(), so the check only means something while the
// two differ by more than tolerance in some channel.
const QColor screenColour(20, 60, 160);
// JPEG at quality 100 keeps flat areas within a few levels.
constexpr int tolerance = 12;
// Pixels this close to a shape's edge may blend both colours.
constexpr double edgeMargin = 3;

// Each RGB channel is compared on its own and alpha is ignored; for example, (20,60,160) against
// (30,55,170) differs by 10, 5 and 10, all within 12, so it passes.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A file's permission bits.
int modeOf(const QString& path)
{
    struct stat status;
    // The 0777 mask keeps only the rwx bits, dropping the file type and the setuid, setgid and
    // sticky bits, so a result compares exactly with 0700 or 0600; -1 on a failed stat never
    // equals an expected mode.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

// Every pixel has the same colour, so a cut-out pixel's colour shows only whether it was kept or
// blanked, whatever its position.
QImage flatScreen()
{
    QImage screen(800, 600, QImage::Format_RGB32);
    screen.fill(screenColour);
    return screen;
}

// A picture whose every pixel differs from its neighbours, to see which pixels were copied.
QImage patternScreen()
{
    QImage screen(800, 600, QImage::Format_RGB32);
    // Red is x mod 256, green is y mod 256, and blue records which 256-pixel block the pixel is
    // in, so no two pixels of 800x600 share a colour; for example, (31,41) is (31,41,0) and
    // (287,41) is (31,41,64).
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 64 + (y / 256) * 16));
    return screen;
}

// Where a point of a w x h cut-out lies for a shape: > 0 inside, < 0 outside, in pixels from the edge
// (roughly), measured independently of the shapes' code.
using Inside = std::function<double(double x, double y, double w, double h)>;

// The triangle's apex is at the top middle (w/2, 0) and its base is the bottom row; for a 300x200
// cut-out at (150,150) the slanted sides give 90 each and the base gives 50, so the depth is 50.
double insideTriangle(double x, double y, double w, double h)
{
    // Distance to the two slanted sides and the base, the smallest counting.
    const double half = w / 2;
    // The slope is rise over half the width, e.g. 200/150 = 4/3; dividing by hypot(1, slope) = 5/3
    // turns each line's offset into a perpendicular distance.
    const double slope = h / half;
    // After the negation in the min below, a point under a slanted side comes out positive, which
    // is the inside.
    const double leftSide = (y - (h - slope * x)) / std::hypot(1, slope) * -1;
    const double rightSide = (y - (h - slope * (w - x))) / std::hypot(1, slope) * -1;
    return std::min({ -leftSide, -rightSide, h - y });
}

// The diamond's corners are the midpoints of the sides, and its edge is where dx + dy = 1; in
// 300x200 the centre gives 100 and (75,50) gives 0.
double insideDiamond(double x, double y, double w, double h)
{
    const double dx = std::abs(x - w / 2) / (w / 2);
    const double dy = std::abs(y - h / 2) / (h / 2);
    return (1 - dx - dy) * std::min(w, h) / 2;
}

// This is the normalised radius, 1 on the ellipse; in 300x200 the centre gives 100 and (300,100)
// gives 0.
double insideEllipse(double x, double y, double w, double h)
{
    const double dx = (x - w / 2) / (w / 2);
    const double dy = (y - h / 2) / (h / 2);
    return (1 - std::sqrt(dx * dx + dy * dy)) * std::min(w, h) / 2;
}

// The plain rectangle keeps its whole cut-out, so every pixel counts as deep inside and none is
// skipped as an edge.
double insideBox(double, double, double, double) { return 1000; }

// Corner circles of the rounded rectangle's corner size (30 for the widths used here).
double insideRounded(double x, double y, double w, double h)
{
    // cornerSize is halved to give a radius; clamping moves the point to the nearest point of the
    // rectangle inset by r, so only corner regions can go negative; for example, with r = 15,
    // pixel (0.5,0.5) gives about -5.5 and is expected to be background.
    const double r = RoundedRectangleShape::cornerSize(int(w)) / 2.0;
    const double cx = std::clamp(x, r, w - r);
    const double cy = std::clamp(y, r, h - r);
    return r - std::hypot(x - cx, y - cy);
}

} // namespace

// Each slot builds shapes and images directly, with no screen capture; m_folder takes the captures
// saved by savedCaptureHasTheShape.
class TestShapes : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

private Q_SLOTS:
    // The key must be exactly "/Shape=", the value matches regardless of case but only as a whole
    // name, and anything else falls back to the plain CaptureShape.
    void commandLinePicksTheShape_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("shape");
        QTest::newRow("nothing") << QString() << u"CaptureShape"_s;
        QTest::newRow("key in lower case") << u"/shape=Ellipse"_s << u"CaptureShape"_s;
        QTest::newRow("value in capitals") << u"/Shape=ELLIPSE"_s << u"EllipseShape"_s;
        QTest::newRow("among other words") << u"-x /Shape=triangle -y"_s << u"TriangleShape"_s;
        QTest::newRow("rounded") << u"/Shape=RoundedRectangle"_s << u"RoundedRectangleShape"_s;
        QTest::newRow("diamond") << u"/Shape=Parallelogram"_s << u"ParallelogramShape"_s;
        QTest::newRow("free hand") << u"/Shape=Irregular"_s << u"IrregularShape"_s;
        QTest::newRow("longer name") << u"/Shape=Irregularly"_s << u"CaptureShape"_s;
        QTest::newRow("unknown") << u"/Shape=Star"_s << u"CaptureShape"_s;
    }

    void commandLinePicksTheShape()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, shape);
        const auto chosen = ShapeChoice::fromCommandLine(commandLine);
        // typeid on the dereferenced pointer names the dynamic type, so this checks which subclass
        // was built; the suffix match tolerates the compiler-specific form of name().
        QVERIFY(QString::fromLatin1(typeid(*chosen).name()).endsWith(shape));
    }

    void rectangleOutlineHasBracketsOnlyWhenLarge_data()
    {
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<int>("bracketPixels");
        // Each corner has two arms of 10 pixels sharing the corner pixel; on a side of 20 two arms
        // meet in the middle pixel.
        QTest::newRow("10 x 40") << QPoint(110, 140) << 0;
        // Width 20 by height 40: there are 4 corners of 21 pixels, and the arms along each
        // 20-pixel side overlap in one pixel, which happens twice, so 84 - 2 = 82; dragging from
        // (100,100) to (80,60) gives the same size and so the same count.
        QTest::newRow("20 x 40") << QPoint(120, 140) << 4 * 21 - 2;
        QTest::newRow("20 x 40 dragged up and left") << QPoint(80, 60) << 4 * 21 - 2;
        QTest::newRow("40 x 40") << QPoint(140, 140) << 4 * 21;
    }

    // The outline is drawn on a white canvas and pixels exactly equal to each pen's colour are
    // counted; dottedPixels > 0 shows the outline is drawn even when there are no brackets.
    void rectangleOutlineHasBracketsOnlyWhenLarge()
    {
        QFETCH(QPoint, end);
        QFETCH(int, bracketPixels);
        CaptureShape shape;
        shape.setStart(QPoint(100, 100));
        shape.setEnd(end);
        QImage canvas(300, 300, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            shape.drawOutline(painter);
        }
        const QRgb bracket = CaptureShape::bracketPen().color().rgb();
        const QRgb dotted = CaptureShape::outlinePen().color().rgb();
        int bracketsSeen = 0;
        int dottedPixels = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                bracketsSeen += canvas.pixel(x, y) == bracket;
                dottedPixels += canvas.pixel(x, y) == dotted;
            }
        QVERIFY(dottedPixels > 0);
        QCOMPARE(bracketsSeen, bracketPixels);
    }

    void roundedCornerSize()
    {
        // savedCaptureHasTheShape's rounded rows depend on these values through insideRounded.
        QCOMPARE(RoundedRectangleShape::cornerSize(500), 30);
        QCOMPARE(RoundedRectangleShape::cornerSize(200), 20);
        QCOMPARE(RoundedRectangleShape::cornerSize(5), 0);
    }

    void savedCaptureHasTheShape_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Inside>("inside");
        // An empty name gives the plain rectangle, as in the "nothing" command-line row.
        QTest::newRow("rectangle") << QString() << Inside(insideBox);
        QTest::newRow("rounded rectangle") << u"RoundedRectangle"_s << Inside(insideRounded);
        QTest::newRow("ellipse") << u"Ellipse"_s << Inside(insideEllipse);
        QTest::newRow("triangle") << u"Triangle"_s << Inside(insideTriangle);
        QTest::newRow("diamond") << u"Parallelogram"_s << Inside(insideDiamond);
    }

    // Each pixel is judged at its centre (x + 0.5); pixels within edgeMargin of an edge are
    // skipped because JPEG and edge blending mix the two colours there.
    void savedCaptureHasTheShape()
    {
        QFETCH(QString, name);
        QFETCH(Inside, inside);
        const auto shape = ShapeChoice::fromName(name);
        shape->setStart(QPoint(350, 220)); // dragged up and to the left
        shape->setEnd(QPoint(50, 20));
        QString error;
        const QString path = CaptureFile::save(shape->cutOut(flatScreen()), m_folder.path(), error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        const QImage saved(path);
        // The drag from (350,220) to (50,20) spans 300 by 200, whatever its direction.
        QCOMPARE(saved.size(), QSize(300, 200));
        const QColor background = CaptureShape::backgroundColour();
        int checked = 0;
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x) {
                const double depth = inside(x + 0.5, y + 0.5, saved.width(), saved.height());
                if (std::abs(depth) < edgeMargin)
                    continue;
                const QColor expected = depth > 0 ? screenColour : background;
                QVERIFY2(near(saved.pixelColor(x, y), expected),
                    qPrintable(u"pixel %1,%2 is %3"_s.arg(x).arg(y).arg(saved.pixelColor(x, y).name())));
                ++checked;
            }
        // This stops a shape whose pixels are mostly skipped as edges from passing: more than
        // 30000 of the 60000 pixels must have been compared.
        QVERIFY(checked > saved.width() * saved.height() / 2);
        // For these two shapes the extreme corner pixels lie in the cut-away corners, so they are
        // checked without the margin.
        if (name == u"Ellipse"_s || name == u"RoundedRectangle"_s)
            for (const QPoint corner : { QPoint(0, 0), QPoint(299, 0), QPoint(0, 199), QPoint(299, 199) })
                QVERIFY(near(saved.pixelColor(corner), background));
        // The file is removed so each row starts from an empty folder.
        QFile::remove(path);
    }

    // Because every pattern pixel is unique, equal cut-outs prove that the same screen pixels were
    // copied, not just that the sizes match.
    void dragDirectionDoesNotMatter()
    {
        const QImage screen = patternScreen();
        CaptureShape forward;
        forward.setStart(QPoint(30, 40));
        forward.setEnd(QPoint(230, 140));
        CaptureShape backward;
        backward.setStart(QPoint(230, 140));
        backward.setEnd(QPoint(30, 40));
        const QImage one = forward.cutOut(screen);
        QCOMPARE(one.size(), QSize(200, 100));
        QCOMPARE(one, backward.cutOut(screen));
        // The outline's own row and column stay out: the first pixel is one in from the corner.
        QCOMPARE(one.pixel(0, 0), screen.pixel(31, 41));
        // hitTest takes cut-out coordinates, 0 to 199 across this 200-wide cut-out, so 200 and -1
        // fall just outside.
        QVERIFY(forward.hitTest(QPoint(0, 0)));
        QVERIFY(!forward.hitTest(QPoint(200, 50)));
        QVERIFY(!forward.hitTest(QPoint(-1, 50)));
    }

    // With equal start and end the cut-out is empty for the rectangle, the ellipse and the
    // free-hand shape; save refuses it with a fixed message, and the folder listing shows no file
    // was left.
    void emptySelectionMakesNoCapture()
    {
        QTemporaryDir folder;
        for (const QString& name : { QString(), u"Ellipse"_s, u"Irregular"_s }) {
            const auto shape = ShapeChoice::fromName(name);
            shape->setStart(QPoint(100, 100));
            shape->setEnd(QPoint(100, 100));
            QString error;
            QVERIFY(CaptureFile::save(shape->cutOut(flatScreen()), folder.path(), error).isEmpty());
            QCOMPARE(error, u"Invalid input data"_s);
        }
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    }

    // Every setEnd adds a point and none is thinned out, so 2500 calls plus the start give 2501
    // points; the last is (199,224); capacity begins at pointStep and stays a multiple of it.
    void freeHandKeepsEveryPoint()
    {
        IrregularShape shape;
        shape.setStart(QPoint(100, 100));
        QCOMPARE(shape.capacity(), qsizetype(IrregularShape::pointStep));
        for (int i = 0; i < 2500; ++i)
            shape.setEnd(QPoint(100 + i % 200, 100 + i / 20));
        QCOMPARE(shape.points().size(), 2501);
        QCOMPARE(shape.points().first(), QPoint(100, 100));
        QCOMPARE(shape.points().last(), QPoint(100 + 2499 % 200, 100 + 2499 / 20));
        QCOMPARE(shape.capacity() % IrregularShape::pointStep, 0);
    }

    // The free-hand points outline the square from (100,100) to (300,300), so the cut-out is its
    // 200x200 bounding box; left and top give the box's screen origin, and picture pixel (100,100)
    // is the square's centre.
    void freeHandCutsItsPolygon()
    {
        IrregularShape shape;
        shape.setStart(QPoint(100, 100));
        for (const QPoint point : { QPoint(300, 100), QPoint(300, 300), QPoint(100, 300), QPoint(100, 101) })
            shape.setEnd(point);
        const QImage picture = shape.cutOut(flatScreen());
        QCOMPARE(picture.size(), QSize(200, 200));
        QCOMPARE(shape.left(), 100);
        QCOMPARE(shape.top(), 100);
        QCOMPARE(picture.pixelColor(100, 100), screenColour);
        QVERIFY(shape.hitTest(QPoint(100, 100)));
        // (250,250) would be inside the square in screen coordinates but lies past the 200-wide
        // cut-out, so hitTest uses cut-out coordinates here too.
        QVERIFY(!shape.hitTest(QPoint(250, 250)));
    }

    void captureNamesCountUp()
    {
        QTemporaryDir folder;
        for (const char* taken : { "Captured.jpg", "Captured1.jpg" }) {
            QFile file(folder.filePath(QString::fromLatin1(taken)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The second call returns Captured4 rather than Captured2, so this call must leave
        // Captured2.jpg taken.
        QCOMPARE(CaptureFile::reserve(folder.path()), folder.filePath(u"Captured2.jpg"_s));
        // A link planted under the next name is skipped, and what it points at is never created.
        const QString target = folder.filePath(u"elsewhere"_s);
        // QFile::link makes Captured3.jpg a link to a target that does not exist; reserve still
        // treats the name as taken and creates nothing through the link.
        QVERIFY(QFile::link(target, folder.filePath(u"Captured3.jpg"_s)));
        QCOMPARE(CaptureFile::reserve(folder.path()), folder.filePath(u"Captured4.jpg"_s));
        QVERIFY(!QFile::exists(target));
    }

    // With no Cache folder in the install folder, folderFor gives the user cache subfolder and
    // sets it to 0700 whatever mode it had before; once Cache exists, that is used instead.
    void captureFolder()
    {
        // Without an install folder's Cache, never the shared temporary folder: the user's own cache,
        // which others may not enter.
        QTemporaryDir install;
        const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/vistrel"_s;
        QVERIFY(QDir().mkpath(own));
        QVERIFY(QFile::setPermissions(own, QFileDevice::Permissions(0x7755)));
        QCOMPARE(CaptureFile::folderFor(install.path()), own);
        QCOMPARE(modeOf(own), 0700);
        QVERIFY(QDir(install.path()).mkdir(u"Cache"_s));
        QCOMPARE(CaptureFile::folderFor(install.path()), install.filePath(u"Cache"_s));
    }

    void unwritableFolderFailsWithTheReason()
    {
        QString error;
        CaptureShape shape;
        shape.setStart(QPoint(0, 0));
        shape.setEnd(QPoint(10, 10));
        QVERIFY(CaptureFile::save(shape.cutOut(flatScreen()), u"/nonexistent-folder"_s, error).isEmpty());
        // The message names the exact file it tried, showing that the first name reserved is
        // Captured.jpg in the given folder.
        QCOMPARE(error, u"Cannot open /nonexistent-folder/Captured.jpg"_s);
    }

    void captureAppearsWhole()
    {
        // Whoever watches the folder (a reader handed the name, a test polling for it) sees the name
        // empty or holding the whole picture: no write lands on it after it was reserved.
        QTemporaryDir folder;
        // IN_NONBLOCK makes the read loop stop once the queued events are drained instead of
        // waiting; the watch is added before save, so the kernel queues every event on the folder.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(folder.path()).constData(), IN_MODIFY | IN_MOVED_TO) >= 0);
        CaptureShape shape;
        shape.setStart(QPoint(0, 0));
        shape.setEnd(QPoint(400, 300));
        QString error;
        const QString path = CaptureFile::save(shape.cutOut(patternScreen()), folder.path(), error);
        QCOMPARE(path, folder.filePath(u"Captured.jpg"_s));
        QStringList events;
        // alignas lets the buffer be read as inotify_event structures; each event is followed by
        // len bytes of name, hence the step at the end of the inner loop.
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && QString::fromUtf8(event->name) == u"Captured.jpg"_s)
                    events << ((event->mask & IN_MODIFY) ? u"written"_s : u"renamed onto"_s);
                at += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        // Repeated events of one kind collapse, so the comparison checks which kinds happened, not
        // how often.
        events.removeDuplicates();
        // Only a rename onto the name is allowed, so the picture is written elsewhere and moved
        // into place; the hidden-file listing below shows no temporary file is left behind.
        QCOMPARE(events, QStringList { u"renamed onto"_s });
        QCOMPARE(QImage(path).size(), QSize(400, 300));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"Captured.jpg"_s });
        // Only its user may read it.
        QCOMPARE(modeOf(path), 0600);
    }

    void clipboardAndDragData()
    {
        // The space in the path makes the encoded URL differ from the plain path.
        const QString path = u"/home/ann/Cache/Captured 2.jpg"_s;
        QImage picture(900, 300, QImage::Format_RGB32);
        picture.fill(screenColour);
        const std::unique_ptr<QMimeData> copied(CaptureMimeData::forClipboard(path, picture));
        const QUrl file = QUrl::fromLocalFile(path);
        QCOMPARE(copied->urls(), QList<QUrl> { file });
        QCOMPARE(copied->data(u"x-special/gnome-copied-files"_s), "copy\n" + file.toEncoded());
        QImage png;
        QVERIFY(png.loadFromData(copied->data(u"image/png"_s), "PNG"));
        // PNG is lossless, so the decoded picture must equal the original exactly, unlike the JPEG
        // checks.
        QCOMPARE(png, picture);
        QCOMPARE(copied->html().toUtf8(), HtmlClipboardText::page(path));
        QCOMPARE(copied->data(QString::fromLatin1(CaptureMimeData::htmlFormat)), HtmlClipboardText::build(path));

        const std::unique_ptr<QMimeData> dragged(CaptureMimeData::forDrag(path));
        QCOMPARE(dragged->urls(), QList<QUrl> { file });
        QCOMPARE(dragged->data(QString::fromLatin1(CaptureMimeData::privateFormat)), QFile::encodeName(path) + '\0');
        // The drag offers only its two formats: the URL list and the private one carrying the path
        // bytes with a trailing NUL.
        QCOMPARE(dragged->formats().size(), 2);

        // The picture keeps its aspect ratio while shrinking, e.g. 900x300 becomes 300x100 and
        // 200x301 becomes 199x300, with 200*300/301 ≈ 199.3; 300x120 already fits and is
        // unchanged.
        QCOMPARE(CaptureMimeData::dragPictureSize(QSize(900, 300)), QSize(300, 100));
        QCOMPARE(CaptureMimeData::dragPictureSize(QSize(200, 301)), QSize(199, 300));
        QCOMPARE(CaptureMimeData::dragPictureSize(QSize(300, 120)), QSize(300, 120));
    }

    void htmlClipboardText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("offsets");
        // Both paths are 40 bytes of UTF-8; the second has one letter fewer because its non-ASCII
        // letter takes two bytes, and the identical offsets show that the offsets count bytes.
        const QString forty = u"/home/ann/vistrel/Cache/Captured12.jpg__"_s;
        QTest::newRow("40 bytes") << forty
                                  << QByteArray("StartHTML:0000000100\nEndHTML:0000000240\n"
                                                "StartFragment:0000000135\nEndFragment:0000000206\n");
        // Two-byte letters count twice.
        QTest::newRow("non-ASCII") << u"/home/zoë/vistrel/Cache/Captured12.jpg_"_s
                                   << QByteArray("StartHTML:0000000100\nEndHTML:0000000240\n"
                                                 "StartFragment:0000000135\nEndFragment:0000000206\n");
    }

    void htmlClipboardText()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, offsets);
        QCOMPARE(path.toUtf8().size(), 40);
        const QByteArray text = HtmlClipboardText::build(path);
        // The header is 100 bytes: "Version:0.9\n" is 12, and the four offset lines are 21, 19, 25
        // and 23, which is why StartHTML is 100.
        QCOMPARE(text.left(HtmlClipboardText::headerLength), "Version:0.9\n" + offsets);
        QCOMPARE(text.size(), 240);
        // The fragment is 206 - 135 = 71 bytes: 28 before the path, the 40-byte path, then the
        // closing quote, the '>' and a newline.
        QCOMPARE(text.mid(135, 206 - 135), "<img border=\"0\" src=\"file://" + path.toUtf8() + "\">\n");
        QCOMPARE(text.mid(100), HtmlClipboardText::page(path));
        QVERIFY(text.endsWith("<!--EndFragment-->\n</BODY>\n</HTML>"));
    }
};

int main(int argc, char* argv[])
{
    // A QGuiApplication is created before qExec runs each private slot, with the _data slots
    // supplying rows to their tests.
    QGuiApplication app(argc, argv);
    TestShapes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shapes.moc"
