// The capture tool as the user meets it, on the test session's X display with a known picture on the
// screen: the mouse driven by xdotool, the saved JPEG checked against the picture, one capture at a
// time, the upload of a capture through the agent's own objects (in this process, with the real
// upload window, signed in to a local service), and the box when the toolbar library is missing.
#include "captureinstall.h"
#include "controlhosttest.h"
#include "core/settingsstore.h"
#include "inprocessagent.h"
#include "postpanelids.h"
#include "settings/settingshive.h"
#include "testfiles.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int timeoutMs = 20000;
constexpr int tolerance = 16;
constexpr int settleMs = 700;
const QRect selection(QPoint(100, 100), QPoint(400, 300)); // dragged corner to corner
const QSize captureSize(300, 200);

QString binFolder() { return qEnvironmentVariable("VISTREL_BIN_DIR"); }

// The known picture: coloured blocks of 50 pixels, so a misplaced cut shows; `turn` turns every hue.
QColor patternAt(int x, int y, int turn = 0)
{
    return QColor::fromHsv((x / 50 * 37 + y / 50 * 91 + turn) % 360, 200, 220);
}

class PatternWindow : public QWidget {
public:
    PatternWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

    // Turns the picture's hues (a screen that changes, as a video does).
    void setTurn(int turn)
    {
        m_turn = turn;
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 50)
            for (int x = 0; x < width(); x += 50)
                painter.fillRect(x, y, 50, 50, patternAt(x, y, m_turn));
    }

private:
    int m_turn = 0;
};

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

bool xdotool(const QStringList& arguments) { return QProcess::execute(u"xdotool"_s, arguments) == 0; }

QString xdotoolOutput(const QStringList& arguments)
{
    QProcess tool;
    tool.start(u"xdotool"_s, arguments);
    tool.waitForFinished();
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
}

QStringList dragArguments(QPoint from, QPoint to)
{
    const QPoint middle = (from + to) / 2;
    return { u"mousemove"_s, QString::number(from.x()), QString::number(from.y()), u"mousedown"_s, u"1"_s,
        u"mousemove"_s, QString::number(middle.x()), QString::number(middle.y()), u"mousemove"_s,
        QString::number(to.x()), QString::number(to.y()), u"mouseup"_s, u"1"_s };
}

bool windowNamed(const QString& name)
{
    QProcess search;
    search.start(u"xdotool"_s, { u"search"_s, u"--onlyvisible"_s, u"--name"_s, name });
    return search.waitForFinished() && search.exitCode() == 0;
}

// Serves this process's events until `done` holds; false when it does not in time.
template <typename Check> bool waitFor(Check done) { return QTest::qWaitFor(done, timeoutMs); }

void saveScreen(const QString& name)
{
    const QString folder = binFolder() + u"/../test-artifacts"_s;
    if (QDir().mkpath(folder))
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + u'/' + name + u".png"_s);
}

// Answers an open image settings question with "keep pictures as they are"; false when none is open.
bool keepPictures()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || ControlId::of(dialog) != PostPanelIds::Dialog::ImageSettings || !dialog->isVisible())
        return false;
    auto* keep = control<QRadioButton>(dialog, PostPanelIds::ImageSettings::KeepRadio);
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    if (!keep || buttons.size() != 1)
        return false;
    QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(5, keep->height() / 2));
    saveScreenshot(*dialog, u"screentake-image-settings"_s);
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    return true;
}

} // namespace

class TestScreentake : public QObject {
    Q_OBJECT

    QTemporaryDir m_install;
    QString m_cache;
    PatternWindow m_pattern;
    LocalServiceProcess m_service;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    InProcess::Agent m_agent;

    // Starts a capture and waits until it shows the frozen screen.
    bool start(QProcess& capture, const QStringList& arguments = {})
    {
        capture.setProcessEnvironment(m_environment);
        capture.setProcessChannelMode(QProcess::ForwardedChannels);
        capture.start(binFolder() + u"/screentake"_s, arguments);
        if (!capture.waitForStarted())
            return false;
        const QString pid = QString::number(capture.processId());
        // All conditions: xdotool's search otherwise matches any visible window.
        const bool shown = waitFor([&pid] {
            return QProcess::execute(u"xdotool"_s,
                       { u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s, pid, u"--name"_s, u".*"_s })
                == 0;
        });
        // Mapped is not yet drawn and holding the keyboard.
        QTest::qWait(settleMs);
        return shown;
    }

    // Ends a capture with Escape; its exit code.
    static int escape(QProcess& capture)
    {
        xdotool({ u"key"_s, u"Escape"_s });
        if (!capture.waitForFinished(timeoutMs)) {
            capture.kill();
            capture.waitForFinished();
            return -1;
        }
        return capture.exitCode();
    }

    QString firstCapture() const { return m_cache + u"/Captured.jpg"_s; }

    bool select(const QString& file)
    {
        if (!xdotool(dragArguments(selection.topLeft(), selection.bottomRight())))
            return false;
        return waitFor([&file] { return QFile::exists(file); });
    }

    void click(QPoint point)
    {
        xdotool({ u"mousemove"_s, QString::number(point.x()), QString::number(point.y()), u"click"_s, u"1"_s });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Captures go to the Cache folder of an install folder of this test's own.
        m_cache = useOwnInstallFolder(m_install, m_environment);
        QVERIFY(!m_cache.isEmpty());
        m_pattern.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_pattern));
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
    }

    void cleanup()
    {
        for (const QString& name : QDir(m_cache).entryList(QDir::Files))
            QFile::remove(m_cache + u'/' + name);
    }

    void selectionIsSavedAsTheShape_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("rectangle") << QString();
        QTest::newRow("ellipse") << u"Ellipse"_s;
        QTest::newRow("triangle") << u"Triangle"_s;
    }

    void selectionIsSavedAsTheShape()
    {
        QFETCH(QString, shape);
        QProcess capture;
        QVERIFY(start(capture, shape.isEmpty() ? QStringList() : QStringList { u"/Shape="_s + shape }));
        QVERIFY(select(firstCapture()));
        QTRY_VERIFY_WITH_TIMEOUT(QImage(firstCapture()).size() == captureSize, timeoutMs);
        const QImage saved(firstCapture());
        // The middle of the selection is the screen's picture, one pixel in from the drag's corner.
        const QPoint middle(captureSize.width() / 2 + 25, captureSize.height() / 2 + 25);
        QVERIFY(near(
            saved.pixelColor(middle), patternAt(selection.left() + 1 + middle.x(), selection.top() + 1 + middle.y())));
        const QColor corner = saved.pixelColor(2, 2);
        if (shape.isEmpty())
            QVERIFY(near(corner, patternAt(selection.left() + 3, selection.top() + 3)));
        else
            QVERIFY(near(corner, QGuiApplication::palette().color(QPalette::Base)));
        if (shape == u"Ellipse"_s) {
            xdotool({ u"mousemove"_s, u"250"_s, u"200"_s, u"mousemove"_s, u"260"_s, u"210"_s });
            QTest::qWait(300);
            saveScreen(u"screentake-ellipse-captured"_s);
        }
        // Escape abandons the capture: nothing is left behind.
        QCOMPARE(escape(capture), 0);
        QCOMPARE(QDir(m_cache).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void screenIsLiveUntilTheFirstPress_data()
    {
        QTest::addColumn<int>("scale");
        QTest::newRow("plain display") << 1;
        QTest::newRow("display scaled twice") << 2;
    }

    void screenIsLiveUntilTheFirstPress()
    {
        // The screen changes while the capture waits: the capture holds what was there at the press,
        // with every pixel of the display also when its points are scaled.
        QFETCH(int, scale);
        m_environment.insert(u"QT_SCALE_FACTOR"_s, QString::number(scale));
        QProcess capture;
        const bool started = start(capture);
        m_environment.remove(u"QT_SCALE_FACTOR"_s);
        QVERIFY(started);
        saveScreen(u"screentake-waiting-live"_s);
        m_pattern.setTurn(120);
        QTest::qWait(settleMs);
        QVERIFY(select(firstCapture()));
        QTRY_VERIFY_WITH_TIMEOUT(QImage(firstCapture()).size() == captureSize, timeoutMs);
        const QImage saved(firstCapture());
        const QPoint middle(captureSize.width() / 2 + 25, captureSize.height() / 2 + 25);
        const QPoint onScreen(selection.left() + scale + middle.x(), selection.top() + scale + middle.y());
        QVERIFY(near(saved.pixelColor(middle), patternAt(onScreen.x(), onScreen.y(), 120)));
        m_pattern.setTurn(0);
        QCOMPARE(escape(capture), 0);
    }

    void outsideIsDimmedAndEnterTakesTheWholeScreen()
    {
        QProcess capture;
        QVERIFY(start(capture));
        QVERIFY(select(firstCapture()));
        QTest::qWait(settleMs);
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        saveScreen(u"screentake-selection-dimmed"_s);
        // Inside the selection the screen as it is; outside it darker.
        QVERIFY(near(shown.pixelColor(150, 150), patternAt(150, 150)));
        const QColor outside = shown.pixelColor(50, 50);
        const QColor plain = patternAt(50, 50);
        QVERIFY(
            outside.red() + outside.green() + outside.blue() < (plain.red() + plain.green() + plain.blue()) * 3 / 4);
        QCOMPARE(escape(capture), 0);

        // Enter before any selection captures the whole screen.
        QProcess whole;
        QVERIFY(start(whole));
        xdotool({ u"key"_s, u"Return"_s });
        QTRY_VERIFY_WITH_TIMEOUT(
            QImage(firstCapture()).size() == QGuiApplication::primaryScreen()->geometry().size(), timeoutMs);
        QCOMPARE(escape(whole), 0);
    }

    void rightClickOffersTheShapes()
    {
        // A right click on the waiting screen offers the shapes; the ellipse chosen cuts the next drag.
        QProcess capture;
        QVERIFY(start(capture));
        // Once the menu is under the pointer, the window there changes.
        xdotool({ u"mousemove"_s, u"700"_s, u"600"_s });
        const QString before = xdotoolOutput({ u"getmouselocation"_s, u"--shell"_s });
        xdotool({ u"click"_s, u"3"_s });
        QVERIFY(waitFor([&before] { return xdotoolOutput({ u"getmouselocation"_s, u"--shell"_s }) != before; }));
        QTest::qWait(300);
        saveScreen(u"screentake-shapes-menu"_s);
        xdotool({ u"key"_s, u"e"_s });
        QTest::qWait(300);
        QVERIFY(select(firstCapture()));
        QTRY_VERIFY_WITH_TIMEOUT(QImage(firstCapture()).size() == captureSize, timeoutMs);
        QVERIFY(near(QImage(firstCapture()).pixelColor(2, 2), QGuiApplication::palette().color(QPalette::Base)));
        QCOMPARE(escape(capture), 0);
    }

    void oneCaptureAtATime()
    {
        QProcess first;
        QVERIFY(start(first));
        QProcess second;
        second.setProcessEnvironment(m_environment);
        second.start(binFolder() + u"/screentake"_s, {});
        QVERIFY(second.waitForFinished(timeoutMs));
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(escape(first), 0);
    }

    void emptySelectionMakesNoCapture()
    {
        QProcess capture;
        QVERIFY(start(capture));
        click(QPoint(50, 50));
        QTest::qWait(500);
        QVERIFY(QDir(m_cache).entryList(QDir::Files).isEmpty());
        // The next drag selects as usual.
        QVERIFY(select(firstCapture()));
        QCOMPARE(escape(capture), 0);
    }

    void clickUploadsTheCaptureThroughTheAgent()
    {
        // The agent's objects run in this process, with its settings in the install folder's.
        const QString failure = m_agent.start(m_service, m_install, u"ann@example.org"_s, u"pass word"_s);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString uuid = m_agent.createFolder(u"Captures"_s);
        QVERIFY(!uuid.isEmpty());
        QFile::copy(QFINDTESTDATA("tst_screentake.cpp"), firstCapture()); // taken: the next name follows
        const QString expected = m_cache + u"/Captured1.jpg"_s;
        QProcess capture;
        QVERIFY(start(capture));
        QVERIFY(select(expected));
        // A job with a picture first asks how to treat pictures: kept as they are, so the capture
        // arrives unchanged.
        bool asked = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&asked] { asked = asked || keepPictures(); });
        answer.start(50);
        click(selection.center());

        UploadWindow* window = m_agent.preparedUploadWindow();
        answer.stop();
        QVERIFY(asked);
        QVERIFY(window);
        QCOMPARE(window->job().items.size(), 1);
        const GrabItem item = window->job().items.first();
        QCOMPARE(item.savePath, expected);
        QCOMPARE(item.name, u"Captured1"_s);
        QCOMPARE(item.sourceAddress, QString());
        const QByteArray jpeg = readAll(expected);
        QCOMPARE(QImage::fromData(jpeg).size(), captureSize);
        QTRY_COMPARE_WITH_TIMEOUT(capture.state(), QProcess::NotRunning, timeoutMs);
        QCOMPARE(capture.exitCode(), 0);

        QVERIFY(InProcess::Agent::pickFolder(*window, u"Captures"_s));
        QVERIFY(m_agent.uploadNow(window, u"screentake-capture-upload"_s));
        const QString token = m_agent.session.token();
        // The picture's document holds the JPEG and the thumbnails made of it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_service.folderFiles(uuid, token).isEmpty(), InProcess::uploadTimeoutMs);
        QStringList pictures;
        const QMap<QString, QByteArray> stored = m_service.folderFiles(uuid, token);
        for (auto file = stored.cbegin(); file != stored.cend(); ++file) {
            if (file.key().endsWith(u".jpg"_s))
                pictures << file.key();
        }
        QCOMPARE(pictures.size(), 1);
        QVERIFY(stored.value(pictures.first()) == jpeg);
        QVERIFY(m_service.folderPage(uuid, token).contains(u"Captured1"_s));
    }

    void missingToolbarLibraryIsReported()
    {
        QProcess capture;
        m_environment.insert(u"VISTREL_WEBSTRIP_LIBRARY"_s, m_install.filePath(u"lib/vistrel/libwebstrip.so"_s));
        const bool started = start(capture);
        m_environment.remove(u"VISTREL_WEBSTRIP_LIBRARY"_s);
        QVERIFY(started);
        QVERIFY(select(firstCapture()));
        click(selection.center());
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(u"^Capture Failed$"_s), timeoutMs);
        saveScreen(u"screentake-capture-failed"_s);
        QVERIFY(capture.state() == QProcess::Running);
        xdotool({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Capture Failed$"_s, u"windowfocus"_s, u"--sync"_s,
            u"key"_s, u"Return"_s });
        QVERIFY(capture.waitForFinished(timeoutMs));
        QCOMPARE(capture.exitCode(), 0);
        QVERIFY(!QFile::exists(firstCapture())); // nobody took the picture: it is not left behind
    }
};

CONTROL_HOST_TEST_MAIN(TestScreentake)
#include "tst_screentake.moc"
