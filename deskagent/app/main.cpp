// deskagent: the Vistrel agent in the notification area, one per desktop session.
#include "agentautomation.h"
#include "agentbus.h"
#include "agentcommandline.h"
#include "agentmainwindow.h"
#include "agentsettings.h"
#include "agentstrings.h"
#include "browserlauncher.h"
#include "credentials.h"
#include "credentialscommand.h"
#include "registration.h"
#include "sessionstate.h"

#include <QApplication>
#include <QTextStream>

namespace {

int runRegistration(bool install)
{
    Registration registration(QCoreApplication::applicationFilePath());
    if (install ? registration.registerServer() : registration.unregisterServer())
        return 0;
    QTextStream(stderr) << "deskagent: " << registration.error() << '\n';
    return 1;
}

// Commands that end before any window or bus name: they need no desktop.
int runCommand(const AgentCommandLine& commandLine, int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    switch (commandLine.action()) {
    case AgentCommandLine::Action::Help:
        QTextStream(stdout) << AgentCommandLine::usage();
        return 0;
    case AgentCommandLine::Action::Version:
        QTextStream(stdout) << "deskagent " << AgentStrings::text(AgentStrings::ClientVersion) << '\n';
        return 0;
    case AgentCommandLine::Action::StoreCredentials:
        return CredentialsCommand::run(commandLine.email());
    case AgentCommandLine::Action::Register:
        return runRegistration(true);
    case AgentCommandLine::Action::Unregister:
        return runRegistration(false);
    case AgentCommandLine::Action::Invalid:
    case AgentCommandLine::Action::Run:
        break;
    }
    QTextStream(stderr) << "deskagent: " << commandLine.error() << "\n\n" << AgentCommandLine::usage();
    return 2;
}

int runAgent(const AgentCommandLine& commandLine, int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (commandLine.openWelcomePage())
        BrowserLauncher::open(AgentSettings::instance().helpUrl(QStringLiteral("page1.jsp")));

    AgentBus bus;
    if (!bus.isConnected()) {
        QTextStream(stderr) << "deskagent: no session bus; the agent runs only inside a desktop session\n";
        return 1;
    }
    // Everything a client of the bus may call is in place before the name is claimed: a client
    // that started this agent by asking for the name calls at once.
    SessionState session;
    Credentials credentials;
    AgentMainWindow window(session, credentials);
    AgentAutomation automation(session, &window);
    if (!automation.exportObjects()) {
        QTextStream(stderr) << "deskagent: the automation objects could not be put on the session bus\n";
        return 1;
    }
    if (!bus.claim()) {
        // Another agent runs on this desktop: at most bring its window forward.
        if (commandLine.showWindow())
            bus.askOwnerToShow();
        return 0;
    }

    QObject::connect(&window, &AgentMainWindow::newData, &automation.factory(), &PollingClientFactory::NewData);
    // An exit asked for while start-up still waits for the keyring (in a loop of its own) must not be
    // lost: QApplication::exec() forgets a quit that came before it.
    bool quitRequested = false;
    const auto quit = [&quitRequested] {
        quitRequested = true;
        QCoreApplication::quit();
    };
    QObject::connect(&window, &AgentMainWindow::quitRequested, &app, quit, Qt::QueuedConnection);
    QObject::connect(&bus, &AgentBus::showRequested, &window, &AgentMainWindow::showAndRaise);
    QObject::connect(&bus, &AgentBus::closeRequested, &window, &AgentMainWindow::requestExit);
    QObject::connect(&bus, &AgentBus::busLost, &app, quit);
    window.initialise(commandLine.showWindow());

    const int result = quitRequested ? 0 : QApplication::exec();
    window.signOut(true);
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const AgentCommandLine commandLine(arguments);
    if (commandLine.action() == AgentCommandLine::Action::Run)
        return runAgent(commandLine, argc, argv);
    return runCommand(commandLine, argc, argv);
}
