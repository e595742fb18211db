// shellverb PATH...: uploads the files and folders a file manager hands over through the agent.
// shellverb --menu-text: prints the command's menu text. shellverb --install-thunar-action: enters the
// command in the user's Thunar actions. Exit status 0 when done, 1 when not, 2 for a wrong command line.
#include "grabcm.h"
#include "shellverbstrings.h"
#include "thunaraction.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {

int usage()
{
    QTextStream(stderr) << "usage: shellverb PATH...\n"
                           "       shellverb --menu-text\n"
                           "       shellverb --install-thunar-action\n";
    return 2;
}

// File managers hand over local paths, some of them as file: addresses.
QString localPath(const QString& argument)
{
    const QUrl url(argument);
    return url.isLocalFile() && argument.startsWith(QLatin1String("file:")) ? url.toLocalFile() : argument;
}

// Message boxes need a display; without one the texts go to standard error instead.
bool hasDisplay() { return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"); }

int upload(const QStringList& arguments)
{
    QStringList paths;
    for (const QString& argument : arguments)
        paths.append(localPath(argument));
    GrabCM command;
    command.initialize(paths);
    command.invokeByPosition(ShellverbIds::uploadCommandPosition);
    return command.lastOutcome() == FileCollector::Outcome::HandedOver ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.value(0) == QLatin1String("--")) {
        arguments.removeFirst();
    } else if (arguments.size() == 1 && arguments[0] == QLatin1String("--menu-text")) {
        QTextStream(stdout) << ShellverbStrings::text(ShellverbStrings::MenuText) << '\n';
        return 0;
    } else if (arguments.size() == 1 && arguments[0] == QLatin1String("--install-thunar-action")) {
        QCoreApplication app(argc, argv);
        ThunarAction action(QFileInfo(app.applicationFilePath()).absoluteFilePath(), ThunarAction::defaultFile());
        if (!action.install()) {
            QTextStream(stderr) << "shellverb: " << action.errorString() << '\n';
            return 1;
        }
        QTextStream(stdout) << "Thunar action entered in " << ThunarAction::defaultFile() << '\n';
        return 0;
    }
    if (arguments.isEmpty() || arguments[0].startsWith(QLatin1String("--")))
        return usage();
    if (hasDisplay()) {
        QApplication app(argc, argv);
        return upload(arguments);
    }
    QCoreApplication app(argc, argv);
    return upload(arguments);
}
