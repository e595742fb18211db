// webstrip-host: started by the browser for the Vistrel extension, it carries out the extension's
// grabs through the agent. With --check it reports, per browser found in the user's home, whether the
// browser can find this host.
#include "core/agentsettings.h"
#include "hostmanifests.h"
#include "nativemessagechannel.h"
#include "webstriphost.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <unistd.h>

namespace {

int check()
{
    QTextStream out(stdout);
    const QString home = QDir::homePath();
    const QList<HostManifests::Finding> findings = HostManifests::check(home, QCoreApplication::applicationFilePath());
    if (findings.isEmpty())
        out << "No browser found in " << home << ".\n";
    bool allInPlace = true;
    for (const HostManifests::Finding& finding : findings) {
        out << finding.line << '\n';
        allInPlace = allInPlace
            && (finding.state == HostManifests::State::InPlace || finding.state == HostManifests::State::Sandboxed);
    }
    return allInPlace ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool checking = argc == 2 && qstrcmp(argv[1], "--check") == 0;
    // Before anything can print: from here on only the channel writes to the browser.
    const int browser = checking ? -1 : NativeMessageChannel::takeStandardOutput();
    QCoreApplication app(argc, argv);
    if (checking)
        return check();
    if (browser < 0)
        return 1;
    WebstripHost host(AgentSettings::instance().cacheFolder(), STDIN_FILENO, browser,
        WebstripHost::familyOf(QCoreApplication::arguments().mid(1)));
    QObject::connect(&host, &WebstripHost::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}
