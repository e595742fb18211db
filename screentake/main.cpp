// screentake [/Shape=NAME]: freezes the screen, lets the user cut out a shape, and hands the picture
// on for upload, to another program by drag and drop, or to the clipboard. Exits with 1 when another
// capture runs, else 0.
#include "capturewindow.h"
#include "core/agentsettings.h"
#include "facilities/displayguard.h"
#include "handover/capturefile.h"
#include "handover/dropfinishwatch.h"
#include "livescreenwait.h"
#include "screentakeids.h"
#include "screentakestrings.h"
#include "shapes/shapechoice.h"
#include "singleinstance.h"
#include "snapshot/screensnapshot.h"
#include "snapshot/x11screensnapshot.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

#include <optional>

int main(int argc, char* argv[])
{
    std::optional<QApplication> started;
    {
        const DisplayGuard guard(ScreentakeStrings::noDisplayText().toLocal8Bit());
        started.emplace(argc, argv);
    }
    QApplication& app = *started;
    SingleInstance instance;
    if (!instance.acquire())
        return 1;

    CaptureWindow window(ShapeChoice::nameIn(QApplication::arguments().mid(1).join(QLatin1Char(' '))),
        CaptureFile::folderFor(AgentSettings::instance().installFolder()));
    QObject::connect(&window, &CaptureWindow::done, &app, &QApplication::quit);
    QObject::connect(&window, &CaptureWindow::keepClipboard, &app, [&instance, &app] {
        // The clipboard is served from here until another program takes it; meanwhile a new capture
        // may start.
        instance.release();
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &app, [] {
            if (!QGuiApplication::clipboard()->ownsClipboard())
                QApplication::quit();
        });
    });

    DropFinishWatch dropWatch;
    QObject::connect(&dropWatch, &DropFinishWatch::finished, &app, &QApplication::quit);
    QObject::connect(&window, &CaptureWindow::keepDrop, &app, [&instance, &dropWatch] {
        instance.release();
        dropWatch.start(ScreentakeIds::dropServeMs);
    });

    const auto screenFailed = [](const QString& reason) {
        QMessageBox::critical(
            nullptr, ScreentakeStrings::captureFailedCaption(), ScreentakeStrings::screenFailedText().arg(reason));
        QApplication::quit();
    };
    const std::unique_ptr<ScreenSnapshot> snapshot = ScreenSnapshot::forSession();
    QObject::connect(snapshot.get(), &ScreenSnapshot::taken, &window, &CaptureWindow::showFrozen);
    QObject::connect(snapshot.get(), &ScreenSnapshot::failed, &app, screenFailed);
    std::unique_ptr<LiveScreenWait> wait;
    if (auto* x11 = qobject_cast<X11ScreenSnapshot*>(snapshot.get())) {
        // The X server lets the screen be read at any moment: it stays live until the first press.
        wait = std::make_unique<LiveScreenWait>(window, *x11);
        QObject::connect(wait.get(), &LiveScreenWait::cancelled, &app, &QApplication::quit);
        QObject::connect(wait.get(), &LiveScreenWait::failed, &app, screenFailed);
        QMetaObject::invokeMethod(wait.get(), &LiveScreenWait::start, Qt::QueuedConnection);
    } else {
        // A portal hands over one picture when asked: the screen is frozen from the start.
        QMetaObject::invokeMethod(snapshot.get(), &ScreenSnapshot::take, Qt::QueuedConnection);
    }
    return app.exec();
}
