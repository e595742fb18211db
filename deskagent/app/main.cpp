// deskagent: the Vistrel agent in the notification area, one per desktop session.
#include "bus/agentautomation.h"
#include "bus/agentbus.h"
#include "core/agentsettings.h"
#include "service/agentstrings.h"
#include "service/credentials.h"
#include "service/sessioncontroller.h"
#include "service/sessionstate.h"
#include "startup/agentcommandline.h"
#include "startup/cachesweep.h"
#include "startup/controlregistration.h"
#include "startup/credentialscommand.h"
#include "startup/registration.h"
#include "ui/browserlauncher.h"
#include "ui/controlhost.h"
#include "windows/agentmainwindow.h"

#include <QApplication>
#include <QTextStream>

#include <memory>

namespace {

int runRegistration(bool install)
{
    Registration registration(QCoreApplication::applicationFilePath());
    if (!(install ? registration.registerServer() : registration.unregisterServer())) {
        QTextStream(stderr) << "deskagent: " << registration.error() << '\n';
        return 1;
    }
    // The controls the agent hosts are entered along with it.
    ControlRegistration controls;
    if (!(install ? controls.registerControls() : controls.unregisterControls())) {
        QTextStream(stderr) << "deskagent: " << controls.error() << '\n';
        return 1;
    }
    return 0;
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

// Without a display (a headless session, a script over SSH, a bus whose activation environment never
// learned of the display) Qt would abort; the agent then runs without windows and keeps serving the
// bus. True when it does.
bool chooseHeadlessPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTextStream(stderr) << "deskagent: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                           "running without windows\n";
    return true;
}

int runAgent(const AgentCommandLine& commandLine, int argc, char* argv[])
{
    const bool headless = chooseHeadlessPlatform();
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (commandLine.openWelcomePage())
        BrowserLauncher::open(AgentSettings::instance().helpUrl(QStringLiteral("page1.jsp")));

    AgentBus bus;
    if (!bus.isConnected()) {
        QTextStream(stderr) << "deskagent: no session bus; the agent runs only inside a desktop session\n";
        return 1;
    }
    // A second start touches neither the keyring nor the notification area.
    if (bus.isClaimedElsewhere()) {
        if (commandLine.showWindow())
            bus.askOwnerToShow();
        return 0;
    }
    // Everything a client of the bus may call is in place before the name is claimed: a client
    // that started this agent by asking for the name calls at once. That includes the stored
    // credentials, whose keyring read spins an event loop: a sign-in asked for in it would go out
    // with an empty password.
    SessionState session;
    Credentials credentials;
    const AgentDesktop desktop = AgentDesktop::system();
    // The session runs the same with or without a display; only the windows need one.
    SessionController controller(session, credentials, desktop.connectivity, desktop.idleTime);
    controller.setHeadless(headless);
    controller.setCacheSweep([] { CacheSweep(AgentSettings::instance().cacheFolder()).run(); });
    AgentAutomation automation(session, &controller);
    std::unique_ptr<AgentMainWindow> window; // goes before the automation its controls reach
    if (headless) {
        automation.setHeadless(
            [&controller](bool allowAutoSignIn) { return controller.needsSignInDialog(allowAutoSignIn); });
    } else {
        window = std::make_unique<AgentMainWindow>(controller, desktop);
        automation.setGrabCommands(&window->grabCommands());
    }
    if (!automation.exportObjects()) {
        QTextStream(stderr) << "deskagent: the automation objects could not be put on the session bus\n";
        return 1;
    }
    controller.loadCredentials();
    if (!bus.claim()) {
        // Another agent runs on this desktop: at most bring its window forward.
        if (commandLine.showWindow())
            bus.askOwnerToShow();
        return 0;
    }

    // An installation nobody registered still opens its upload windows: the controls the agent
    // hosts are entered for this user before the first window needs them.
    if (ControlRegistration controls; !controls.enterMissingForUser())
        QTextStream(stderr) << "deskagent: " << controls.error() << '\n';

    QObject::connect(&controller, &SessionController::newData, &automation.factory(), &PollingClientFactory::NewData);
    // An exit asked for before the main loop runs must not be lost: QApplication::exec() forgets a
    // quit that came before it.
    bool quitRequested = false;
    const auto quit = [&quitRequested] {
        quitRequested = true;
        QCoreApplication::quit();
    };
    QObject::connect(&controller, &SessionController::quitRequested, &app, quit, Qt::QueuedConnection);
    QObject::connect(&bus, &AgentBus::closeRequested, &controller, &SessionController::requestExit);
    QObject::connect(&bus, &AgentBus::busLost, &app, quit);
    if (window) {
        QObject::connect(&bus, &AgentBus::showRequested, window.get(), &AgentMainWindow::showAndRaise);
        // With no account stored (a first start) the welcome window shows where to sign in: it offers
        // both "Sign in" and "Join Now!" for someone who has no account yet, and says what Vistrel does.
        const bool firstStart = credentials.email().isEmpty();
        window->initialise(commandLine.showWindow() || firstStart);
    } else {
        controller.start();
    }

    const int result = quitRequested ? 0 : QApplication::exec();
    controller.signOut(true);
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
