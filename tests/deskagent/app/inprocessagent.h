#pragma once

// The agent's own objects in the test's process: its main window (which opens the upload windows of
// grab jobs) and its automation objects on the session bus under the agent's name, signed in to a
// local service, with the build's real control plugins entered in a classes file of the test's own.
// Other programs reach it as they would reach the agent; code of this process reaches it through the
// same bus connection, delivered in place. Main thread; a test holds one at a time.
#include "agenttestenvironment.h"
#include "bus/agentautomation.h"
#include "commands/grabcommands.h"
#include "core/agentsettings.h"
#include "core/folderrecord.h"
#include "core/settingsstore.h"
#include "dbus/agentbuscontract.h"
#include "dbus/agentconnection.h"
#include "findcontrol.h"
#include "localserviceprocess.h"
#include "screenshot.h"
#include "service/credentials.h"
#include "service/serviceclient.h"
#include "service/sessionstate.h"
#include "startup/controlregistration.h"
#include "ui/componentregistry.h"
#include "windows/agentmainwindow.h"
#include "windows/progresswindow.h"
#include "windows/uploadwindow.h"

#include <QDBusConnection>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <future>
#include <memory>

namespace InProcess {

constexpr int windowTimeoutMs = 20000;
constexpr int uploadTimeoutMs = 60000;
constexpr int folderListId = 260; // the upload list's folders

// Runs `calls` as another program would: on a thread and a bus connection of its own. The agent's
// objects live on the test's thread, so wait for the answer with answerOf, which keeps it serving.
template <typename Result> std::future<Result> fromClient(std::function<Result(AgentConnection&)> calls)
{
    static int connections = 0;
    const QString name = QStringLiteral("client-%1").arg(++connections);
    return std::async(std::launch::async, [calls = std::move(calls), name] {
        Result result;
        {
            AgentConnection agent(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name));
            result = calls(agent);
        }
        QDBusConnection::disconnectFromBus(name);
        return result;
    });
}

// The client's result; an empty one when it did not answer in time (the client's own calls end within
// the bus's time limit).
template <typename Result> Result answerOf(std::future<Result>& answer)
{
    const bool ready = QTest::qWaitFor(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, uploadTimeoutMs);
    return ready ? answer.get() : Result();
}

class Agent : public QObject {
public:
    ~Agent() override
    {
        if (m_automation)
            QDBusConnection::sessionBus().unregisterService(AgentBusContract::serviceName);
        m_automation.reset();
        m_window.reset();
    }

    // Settings of the test's own in `folders`, pointed at `service`, where `email` gets an account; the
    // agent signed in and on the bus. Empty when it is; else what failed.
    QString start(
        LocalServiceProcess& service, const QTemporaryDir& folders, const QString& email, const QString& password)
    {
        m_email = email;
        m_password = password;
        AgentTestEnvironment::useOwnSettings(folders);
        qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(folders.filePath(QStringLiteral("classes.conf"))));
        if (!AgentTestEnvironment::pointAt(service))
            return QStringLiteral("the machine settings cannot be written");
        // Entered from the libraries' metadata, as the agent enters missing controls: no control code runs
        // (nor Qt WebEngine gets mapped) before a window needs it.
        const QDir libraries(qEnvironmentVariable("VISTREL_BIN_DIR") + QStringLiteral("/../lib/vistrel"));
        for (const QString& name : ControlRegistration::controlLibraries()) {
            const QString path = libraries.absoluteFilePath(name);
            const std::optional<QStringList> progIds = ComponentRegistry::pluginProgIds(path);
            if (!progIds || !ComponentRegistry::registerComponents(path, *progIds))
                return QStringLiteral("the controls of %1 cannot be entered").arg(path);
        }
        // A fully uploaded job closes its progress window by itself.
        SettingsStore::writeSettingNumber(SettingsStore::rootKey(), QStringLiteral("Upload_AutoClose"), 1);
        if (!service.addUser(email, password) || !signIn())
            return QStringLiteral("the test account cannot sign in");
        m_window = std::make_unique<AgentMainWindow>(session, m_credentials);
        m_window->setPageOpener([](const QString&) { return true; });
        m_automation = std::make_unique<AgentAutomation>(session, &m_window->controller());
        m_automation->setGrabCommands(&m_window->grabCommands());
        if (!m_automation->exportObjects())
            return QStringLiteral("the automation objects cannot be exported");
        if (!QDBusConnection::sessionBus().registerService(AgentBusContract::serviceName))
            return QStringLiteral("the agent's bus name is taken");
        // As in the program: the window's news go out as the factory's NewData signal.
        connect(m_window.get(), &AgentMainWindow::newData, &m_automation->factory(), &PollingClientFactory::NewData);
        connect(&m_window->grabCommands(), &GrabCommands::uploadWindowOpened, this,
            [this](UploadWindow* window) { uploadWindows.append(window); });
        return {};
    }

    bool signIn()
    {
        ServiceClient client(
            ConnectionSettings::fromAgentSettings(AgentSettings::instance()), [] { return QString(); });
        if (!client.login(m_email, m_password, {}, {}))
            return false;
        session.applyRefresh(client);
        return session.isSignedIn();
    }

    AgentMainWindow& window() { return *m_window; }
    // Tells the agent's clients that the session changed, as the agent does after a refresh.
    void announceNewData() { Q_EMIT m_automation->factory().NewData(); }
    UploadJobPresenter& presenter() { return m_automation->presenter(); }
    AgentAutomation& automation() { return *m_automation; }

    // A new folder on the service, made through the agent as a client would; its identifier or "".
    QString createFolder(const QString& name)
    {
        auto created = fromClient<QString>([name](AgentConnection& agent) {
            FolderRecord folder;
            folder.name = name;
            QString text;
            FolderRecord record;
            return agent.createServiceFolder(folder.toText(), text) && record.fromText(text) ? record.uuid : QString();
        });
        return answerOf(created);
    }

    // The next upload window that opened, once its items are prepared; null when none did in time.
    UploadWindow* preparedUploadWindow()
    {
        if (!QTest::qWaitFor([this] { return !uploadWindows.isEmpty(); }, windowTimeoutMs))
            return nullptr;
        UploadWindow* window = uploadWindows.takeFirst();
        if (!window || !QTest::qWaitFor([&] { return window->isPrepared(); }, windowTimeoutMs))
            return nullptr;
        return control<QPushButton>(window, UploadWindow::OkButton)->isEnabled() ? window : nullptr;
    }

    // Picks the folder `name` in the window's folder list, as a click would.
    static bool pickFolder(UploadWindow& window, const QString& name)
    {
        auto* list = control<QTreeWidget>(window, folderListId);
        const QList<QTreeWidgetItem*> rows = list ? list->findItems(name, Qt::MatchExactly) : QList<QTreeWidgetItem*>();
        if (rows.isEmpty())
            return false;
        list->scrollToItem(rows.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows.first()).center());
        return list->currentItem() == rows.first();
    }

    // Clicks "Upload Now" and waits until the upload's progress window has closed by itself; screenshots
    // of both windows are saved under `screenshotName`. False when a window did not come or go in time.
    bool uploadNow(UploadWindow* window, const QString& screenshotName)
    {
        QPointer<ProgressWindow> shown;
        bool progressOpened = false;
        const QMetaObject::Connection watch
            = connect(&presenter(), &UploadJobPresenter::windowOpened, this, [&](ProgressWindow* opened) {
                  shown = opened;
                  progressOpened = true;
              });
        QPointer<UploadWindow> upload(window);
        saveScreenshot(*window, screenshotName);
        QTest::mouseClick(control<QPushButton>(window, UploadWindow::OkButton), Qt::LeftButton);
        // A quick upload's progress window may have closed itself already.
        const bool opened = QTest::qWaitFor([&] { return !upload && progressOpened; }, windowTimeoutMs);
        disconnect(watch);
        if (!opened)
            return false;
        if (shown)
            saveScreenshot(*shown, screenshotName + QStringLiteral("-progress"));
        return QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, uploadTimeoutMs);
    }

    SessionState session;
    QList<QPointer<UploadWindow>> uploadWindows; // as they opened, until taken

private:
    QString m_email;
    QString m_password;
    Credentials m_credentials;
    std::unique_ptr<AgentMainWindow> m_window;
    std::unique_ptr<AgentAutomation> m_automation;
};

} // namespace InProcess
