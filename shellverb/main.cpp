// shellverb PATH...: uploads the files and folders a file manager hands over through the agent.
// shellverb --menu-text: prints the command's menu text. shellverb --install-thunar-action: enters the
// command in the user's Thunar actions. Exit status 0 when done, 1 when not, 2 for a wrong command line.
#include "grabcm.h"
#include "shellverbstrings.h"
#include "thunaraction.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {

int usage()
{
    QTextStream(stderr) << "usage: shellverb [--] PATH...\n"
                           "       shellverb --menu-text\n"
                           "       shellverb --install-thunar-action\n";
    return 2;
}

// A path as the file manager handed it over (bytes, some as file: addresses with their bytes
// percent-encoded), as text; a null string when its bytes are not UTF-8, which the agent could not
// be handed.
QString localPath(const QByteArray& argument)
{
    QByteArray bytes = argument;
    if (bytes.startsWith("file:")) {
        const QUrl url = QUrl::fromEncoded(bytes);
        if (url.isLocalFile())
            bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// Message boxes need a display; without one the texts go to standard error instead.
bool hasDisplay() { return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"); }

int upload(const QList<QByteArray>& arguments)
{
    QStringList paths;
    QList<FileCollector::LeftOut> unnamed;
    for (const QByteArray& argument : arguments) {
        const QString path = localPath(argument);
        if (path.isNull())
            unnamed.append({ QString::fromUtf8(argument), FileCollector::Reason::NameNotUtf8 });
        else
            paths.append(path);
    }
    GrabCM command;
    command.initialize(paths, unnamed);
    command.invokeByPosition(ShellverbIds::uploadCommandPosition);
    return command.lastOutcome() == FileCollector::Outcome::HandedOver ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    // After "--" every argument is a path, even one that starts with "--".
    const bool onlyPaths = arguments.value(0) == "--";
    if (onlyPaths) {
        arguments.removeFirst();
    } else if (arguments.size() == 1 && arguments[0] == "--menu-text") {
        QTextStream(stdout) << ShellverbStrings::text(ShellverbStrings::MenuText) << '\n';
        return 0;
    } else if (arguments.size() == 1 && arguments[0] == "--install-thunar-action") {
        QCoreApplication app(argc, argv);
        ThunarAction action(QFileInfo(app.applicationFilePath()).absoluteFilePath(), ThunarAction::defaultFile());
        if (!action.install()) {
            QTextStream(stderr) << "shellverb: " << action.errorString() << '\n';
            return 1;
        }
        QTextStream(stdout) << "Thunar action entered in " << ThunarAction::defaultFile() << '\n';
        return 0;
    }
    if (arguments.isEmpty() || (!onlyPaths && arguments[0].startsWith("--")))
        return usage();
    if (hasDisplay()) {
        QApplication app(argc, argv);
        return upload(arguments);
    }
    QCoreApplication app(argc, argv);
    return upload(arguments);
}
