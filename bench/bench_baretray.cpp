// The smallest Qt tray program, the baseline of the agent's idle memory: an application with a tray
// icon and its menu, owning a name on the session bus as the agent does, doing nothing else.
#include <QApplication>
#include <QDBusConnection>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (!QDBusConnection::sessionBus().registerService(QStringLiteral("org.vistrel.bench.BareTray")))
        return 1;
    QPixmap picture(22, 22);
    picture.fill(Qt::darkCyan);
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    QSystemTrayIcon icon { QIcon(picture) };
    icon.setContextMenu(&menu);
    icon.show();
    return app.exec();
}
