// screentake [/Shape=NAME]: freezes the screen, lets the user cut out a shape, and hands the picture
// on for upload, to another program by drag and drop, or to the clipboard. Exits with 1 when another
// capture runs, else 0.
#include "agentsettings.h"
#include "capturefile.h"
#include "capturewindow.h"
#include "dropfinishwatch.h"
#include "screensnapshot.h"
#include "screentakeids.h"
#include "screentakestrings.h"
#include "shapechoice.h"
#include "singleinstance.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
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

    const std::unique_ptr<ScreenSnapshot> snapshot = ScreenSnapshot::forSession();
    QObject::connect(snapshot.get(), &ScreenSnapshot::taken, &window, &CaptureWindow::showFrozen);
    QObject::connect(snapshot.get(), &ScreenSnapshot::failed, &app, [](const QString& reason) {
        QMessageBox::critical(
            nullptr, ScreentakeStrings::captureFailedCaption(), ScreentakeStrings::screenFailedText().arg(reason));
        QApplication::quit();
    });
    QMetaObject::invokeMethod(snapshot.get(), &ScreenSnapshot::take, Qt::QueuedConnection);
    return app.exec();
}
