/*
 * Answers the browser toolbar's JSON requests by dispatching on their "toolbar" kind to state,
 * click, choose, search and tip handling. Each handler returns an {"ok"} object that may also tell
 * the extension to show a state, open a menu or an address, or read the page. Agent work goes
 * through one lazily made AgentConnection kept by agent(), which drops it when the agent's unique
 * bus name changes: refreshes reuse the connection and clicks may start the agent. Menus come from
 * ToolbarRules and are turned into JSON by toJson. The lists behind the folder and kin menus are
 * passed along as m_lists, which later choose calls use to map a number back to an item. The
 * labels setting is read once at construction and written back when toggled.
 */
#include "toolbarservice.h"

#include "core/filecollector.h"
#include "core/grabtarget.h"
#include "core/settingsstore.h"
#include "dbus/agentbuscontract.h"
#include "dbus/agentconnection.h"

#include <QDBusConnectionInterface>

namespace {

using Rules = ToolbarRules;

// Settings key under the root key for the display mode: 0 shows labels and any other value hides
// them, as labelsOn reads it.
const QString displayModeName = QStringLiteral("ToolbarDisplayMode");
// Serves both as the tip's name sent to the extension and as its key under the tips key; tipOff
// accepts only this name.
const QString selectionTip = QStringLiteral("GrabSelection");
const QString folderPickerTitle = QStringLiteral("Upload a folder to Vistrel");

QJsonObject done() { return { { QStringLiteral("ok"), true } }; }

QJsonObject failure(const QString& error)
{
    return { { QStringLiteral("ok"), false }, { QStringLiteral("error"), error } };
}

// The extra "agent": false lets the extension tell a missing agent apart from an agent that
// refused.
QJsonObject noAgent()
{
    QJsonObject answer = failure(QStringLiteral("The Vistrel agent is not running."));
    answer.insert(QStringLiteral("agent"), false);
    return answer;
}

// A missing key reads as 0, so callers get 0 rather than an error.
int number(const QJsonObject& request, const char* key) { return request.value(QLatin1String(key)).toInt(); }

// A box of texts the extension shows in the browser.
QJsonObject box(const QString& caption, const QString& text)
{
    return { { QStringLiteral("caption"), caption }, { QStringLiteral("text"), text } };
}

// The folder upload's target: the toolbar's connection, and the collector's message kept for the
// extension to show.
class ToolbarGrabTarget : public GrabTarget {
public:
    explicit ToolbarGrabTarget(AgentConnection& agent)
        : m_agent(agent)
    {
    }
    bool grabStart(qint32& grabId) override { return m_agent.grabStart(grabId); }
    bool grabUrl(qint32 grabId, const QString& path, const QString& name) override
    {
        // Only the path and name are passed on; the other two fields stay empty and the flag stays
        // false.
        return m_agent.grabUrl(grabId, path, name, {}, {}, false);
    }
    bool grabEnd(qint32 grabId) override { return m_agent.grabEnd(grabId); }
    bool grabCancel(qint32 grabId) override { return m_agent.grabCancel(grabId); }
    // Each call overwrites message, so only the collector's last text reaches the extension.
    void inform(const QString& text) override { message = text; }

    QString message;

private:
    AgentConnection& m_agent;
};

} // namespace

// The display mode defaults to 0 (labels on) when nothing is stored. No agent connection is made
// here, only on the first request that needs one.
ToolbarService::ToolbarService(const QDBusConnection& bus, FolderPicker picker)
    : m_bus(bus)
    , m_pickFolder(std::move(picker))
    , m_displayMode(SettingsStore::readSettingNumber(SettingsStore::rootKey(), displayModeName, 0))
{
}

ToolbarService::~ToolbarService() = default;

// Only choose requests qualify, and whether a number waits is ToolbarRules' decision. Folder and
// kin menu numbers are list items that just open addresses, so they are excluded. The host sends
// qualifying requests to the grab worker, so folder and kin choices stay with the toolbar worker,
// whose instance holds the m_lists its menus were built with.
bool ToolbarService::waitsForUser(const QJsonObject& request)
{
    return request.value(QStringLiteral("toolbar")).toString() == QLatin1String("choose")
        && Rules::waitsForUser(number(request, "number")) && number(request, "menu") != Rules::FoldersMenu
        && number(request, "menu") != Rules::KinMenu;
}

QJsonArray ToolbarService::toJson(const QList<Rules::Entry>& entries)
{
    // Indexed by the Kind value, so its order must follow the enum's. For example, a separator
    // yields {"kind":"separator"} with no label, and a submenu carries its entries converted
    // recursively.
    static const char* const kinds[] = { "command", "item", "separator", "menu" };
    QJsonArray array;
    for (const Rules::Entry& entry : entries) {
        QJsonObject object { { QStringLiteral("kind"), QLatin1String(kinds[int(entry.kind)]) } };
        if (entry.kind != Rules::Entry::Kind::Separator)
            object.insert(QStringLiteral("label"), entry.label);
        // A zero number is left out, and "checked" appears only for checkable entries.
        if (entry.number)
            object.insert(QStringLiteral("number"), entry.number);
        if (entry.checkable)
            object.insert(QStringLiteral("checked"), entry.checked);
        if (entry.kind == Rules::Entry::Kind::SubMenu)
            object.insert(QStringLiteral("entries"), toJson(entry.entries));
        array.append(object);
    }
    return array;
}

// Example: with no agent on the bus and start false, any kept connection is dropped and null is
// returned. With start true, create() launches the agent, and the owner is read afterwards because
// it was empty before.
AgentConnection* ToolbarService::agent(bool start)
{
    QDBusConnectionInterface* names = m_bus.interface();
    const auto ownerNow
        = [names] { return names ? names->serviceOwner(AgentBusContract::serviceName).value() : QString(); };
    QString owner = ownerNow();
    if (owner.isEmpty() && !start) {
        m_agent.reset();
        return nullptr;
    }
    // An instance of an agent that has gone answers nothing: the new agent gets a new one.
    if (m_agent && owner != m_agentOwner)
        m_agent.reset();
    if (!m_agent)
        m_agent = std::make_unique<AgentConnection>(m_bus);
    // Making the instance starts an agent that is not running.
    if (!m_agent->create()) {
        // A failed create leaves no half-made connection behind, so the next call starts over.
        m_agent.reset();
        return nullptr;
    }
    // Re-reading after a start matters: if the empty owner were stored, the next call would see a
    // different owner and rebuild the connection.
    m_agentOwner = owner.isEmpty() ? ownerNow() : owner;
    return m_agent.get();
}

bool ToolbarService::signedIn(bool pingFirst)
{
    // Never starts the agent; without one, the user counts as signed out. pingFirst is passed on
    // to isLoggedIn.
    AgentConnection* connection = agent(false);
    return connection && connection->isLoggedIn(pingFirst);
}

// Every answer echoes the request's "id" so the extension can pair it with its request. An unknown
// kind is quoted in the error, cut to 40 characters.
QJsonObject ToolbarService::answer(const QJsonObject& request)
{
    const QString kind = request.value(QStringLiteral("toolbar")).toString();
    QJsonObject result;
    if (kind == QLatin1String("state"))
        result = state();
    else if (kind == QLatin1String("click"))
        result = click(number(request, "command"), request.value(QStringLiteral("arrow")).toBool());
    else if (kind == QLatin1String("choose"))
        result = choose(number(request, "menu"), number(request, "number"));
    else if (kind == QLatin1String("search"))
        result = search(request.value(QStringLiteral("text")).toString());
    else if (kind == QLatin1String("tipOff")) {
        // Writing 1 under the tips key stops runCommand from attaching the selection tip, which it
        // attaches only while that value is 0.
        const QString name = request.value(QStringLiteral("name")).toString();
        // Only the tips the toolbar shows: a name is a settings key.
        result = name == selectionTip && SettingsStore::writeSettingNumber(SettingsStore::tipsKey(), name, 1)
            ? done()
            : failure(QStringLiteral("The tip cannot be turned off."));
    } else
        result = failure(QStringLiteral("Unknown toolbar request \"%1\".").arg(kind.left(40)));
    if (request.contains(QStringLiteral("id")))
        result.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
    return result;
}

QJsonObject ToolbarService::state()
{
    // A refresh never starts the agent. The message text is read only when signed in and is sent
    // empty otherwise.
    AgentConnection* connection = agent(false);
    if (!connection)
        return noAgent();
    const bool isSignedIn = connection->isLoggedIn(false);
    QString message;
    if (isSignedIn)
        connection->messageText(message);
    QJsonArray buttons;
    // labelsOn is passed so ToolbarRules can shape the buttons to the display mode.
    for (const Rules::Button& button : Rules::buttons(isSignedIn, labelsOn(), message)) {
        buttons.append(
            QJsonObject { { QStringLiteral("command"), button.command }, { QStringLiteral("label"), button.label },
                { QStringLiteral("toolTip"), button.toolTip }, { QStringLiteral("enabled"), button.enabled },
                { QStringLiteral("visible"), button.visible }, { QStringLiteral("split"), button.split } });
    }
    QJsonObject answer = done();
    answer.insert(QStringLiteral("state"),
        QJsonObject { { QStringLiteral("signedIn"), isSignedIn }, { QStringLiteral("labels"), labelsOn() },
            { QStringLiteral("message"), isSignedIn ? message : QString() }, { QStringLiteral("buttons"), buttons } });
    return answer;
}

// Folder and kin menus are built from the agent's lists: folders and tags only when an agent runs,
// kin only when signed in. Every other menu comes from ToolbarRules alone, and the product menu
// pings the agent before asking whether the user is signed in.
QJsonObject ToolbarService::menuAnswer(int menu)
{
    QList<Rules::Entry> entries;
    if (menu == Rules::FoldersMenu) {
        QString folders;
        QString tags;
        if (AgentConnection* connection = agent(false)) {
            connection->getFolders(folders);
            connection->popularTags(tags);
        }
        entries = Rules::foldersMenu(folders, tags, m_lists);
    } else if (menu == Rules::KinMenu) {
        QString kin;
        const bool isSignedIn = signedIn(false);
        // signedIn has just obtained m_agent through agent(false) and returned true, so m_agent is
        // set here.
        if (isSignedIn)
            m_agent->getKin(kin);
        entries = Rules::kinMenu(isSignedIn, kin, m_lists);
    } else {
        entries = Rules::menu(menu, signedIn(menu == Rules::ProductMenu), labelsOn());
    }
    QJsonObject answer = done();
    answer.insert(QStringLiteral("menu"),
        QJsonObject { { QStringLiteral("number"), menu }, { QStringLiteral("entries"), toJson(entries) } });
    return answer;
}

// While signed out, most buttons answer a bare done() and do nothing. The arrow opens the button's
// menu and the main part runs its command. For example, a capture click without the arrow runs the
// rectangle capture, and with the arrow it opens the capture menu.
QJsonObject ToolbarService::click(int command, bool arrow)
{
    switch (command) {
    case Rules::ProductButton:
        return menuAnswer(Rules::ProductMenu);
    case Rules::MyVistrelButton:
        // Pings the agent before trusting its sign-in state.
        if (!signedIn(true))
            return done();
        if (arrow)
            return menuAnswer(Rules::FoldersMenu);
        return runCommand(Rules::MyVistrelPage);
    case Rules::UploadButton:
        return signedIn(false) ? menuAnswer(Rules::UploadMenu) : done();
    case Rules::CaptureButton:
        if (!signedIn(false))
            return done();
        return arrow ? menuAnswer(Rules::CaptureMenu) : runCommand(Rules::Rectangle);
    case Rules::WebButton:
        return signedIn(false) ? menuAnswer(Rules::WebMenu) : done();
    case Rules::MediaButton:
        return signedIn(false) ? menuAnswer(Rules::MediaMenu) : done();
    case Rules::SocialKinButton:
        return arrow ? menuAnswer(Rules::KinMenu) : runCommand(Rules::SocialKinButton);
    case Rules::SignInButton:
        return arrow ? menuAnswer(Rules::SignInMenu) : signIn(true);
    case Rules::SignOutButton:
        return signOut();
    case Rules::MessageButton: {
        if (!signedIn(false))
            return done();
        // The address goes with the notice: read before the notice is cleared.
        QString address;
        m_agent->messageUrl(address);
        m_agent->resetMessage();
        // The fresh state no longer carries the cleared message. "open" is added only when an
        // address was read.
        QJsonObject answer = state();
        if (!address.isEmpty())
            answer.insert(QStringLiteral("open"), address);
        return answer;
    }
    default:
        return failure(QStringLiteral("Unknown button %1.").arg(command));
    }
}

QJsonObject ToolbarService::choose(int menu, int number)
{
    // In the folder menu, every number except MyVistrelSite is a list item. A number that
    // folderChoice maps to no choice returns done() without starting the agent.
    if (menu == Rules::FoldersMenu && number != Rules::MyVistrelSite) {
        const Rules::Choice choice = Rules::folderChoice(m_lists, number);
        AgentConnection* connection = choice.kind == Rules::Choice::Kind::None ? nullptr : agent(true);
        QString address;
        if (!connection)
            return done(); // a choice outside the lists is ignored
        if (choice.kind == Rules::Choice::Kind::Folder)
            connection->serviceFolderUrl(choice.value, address);
        else
            connection->tagsUrl(choice.value, address);
        return open(address);
    }
    // A kin item opens the service base address followed by the item's value and
    // "/?source=client". If the base address cannot be read, the answer is a bare done().
    if (menu == Rules::KinMenu && number != Rules::SocialKinButton) {
        const Rules::Choice choice = Rules::kinChoice(m_lists, number);
        AgentConnection* connection = choice.kind == Rules::Choice::Kind::None ? nullptr : agent(true);
        QString base;
        if (!connection || !connection->serviceBaseUrl(base))
            return done();
        return open(base + choice.value + QStringLiteral("/?source=client"));
    }
    // All other numbers are commands, including MyVistrelSite and SocialKinButton chosen in those
    // two menus.
    return runCommand(number);
}

// An empty address yields a plain done() with no "open", so callers may pass whatever a failed
// agent call left empty.
QJsonObject ToolbarService::open(const QString& address)
{
    QJsonObject answer = done();
    if (!address.isEmpty())
        answer.insert(QStringLiteral("open"), address);
    return answer;
}

// The reason is m_agent's last error when it has one, so it reports the call just made on that
// connection.
QJsonObject ToolbarService::outcome(bool succeeded)
{
    if (succeeded)
        return done();
    return failure(m_agent && !m_agent->lastError().isEmpty() ? m_agent->lastError()
                                                              : QStringLiteral("The agent did not answer."));
}

// The three save commands only tell the extension which grab to send next; the grab itself later
// arrives as a "grab" request for WebGrabber. Nothing on this path starts the agent.
QJsonObject ToolbarService::runCommand(int command)
{
    // The commands that hand the page to the agent: the extension reads the page.
    if (command == Rules::SaveLink || command == Rules::SavePage || command == Rules::SaveSelection) {
        QJsonObject answer = done();
        if (command != Rules::SaveSelection) {
            answer.insert(
                QStringLiteral("grab"), command == Rules::SaveLink ? QStringLiteral("link") : QStringLiteral("page"));
            return answer;
        }
        answer.insert(QStringLiteral("grab"), QStringLiteral("selection"));
        // The tip is attached until tipOff has written 1. "notFound" is attached for every
        // selection grab, for the extension to show when nothing is selected.
        if (SettingsStore::readSettingNumber(SettingsStore::tipsKey(), selectionTip, 0) == 0) {
            QJsonObject tip = box(QStringLiteral("Grabbing Web Content"),
                QStringLiteral("To save a selection of text or images from the web follow these steps:\n\n"
                               "1) Highlight the text or image using your mouse\n\n"
                               "2) Click the 'Save  Selection' button."));
            tip.insert(QStringLiteral("name"), selectionTip);
            answer.insert(QStringLiteral("tip"), tip);
        }
        answer.insert(QStringLiteral("notFound"),
            box(QStringLiteral("Save Web Selection"),
                QStringLiteral("Grabbing is easy!\n\nPlease select text or images in this web page and then click "
                               "the 'Save Selection' button in the Vistrel toolbar.")));
        return answer;
    }
    if (command == Rules::ShowLabels) {
        // Toggles the mode: labels on (0) becomes 1, and labels off becomes 0. The new state is
        // returned so the toolbar redraws at once.
        m_displayMode = labelsOn() ? 1 : 0;
        SettingsStore::writeSettingNumber(SettingsStore::rootKey(), displayModeName, m_displayMode);
        return state();
    }
    // The plain sign-in command uses auto-login; SignInAs does not.
    if (command == Rules::SignInCommand || command == Rules::SignInAs)
        return signIn(command == Rules::SignInCommand);
    if (command == Rules::SignOutCommand)
        return signOut();
    // Every remaining command needs the agent and may start it.
    AgentConnection* connection = agent(true);
    if (!connection)
        return noAgent();
    QString address;
    switch (command) {
    case Rules::GettingStarted:
        connection->serviceBaseUrl(address);
        // An empty base stays empty, so open() adds no address.
        return open(address.isEmpty() ? address : address + QStringLiteral("help/page1.jsp"));
    case Rules::MyVistrelPage:
    case Rules::MyVistrelSite:
        connection->serviceUrl(address);
        return open(address);
    case Rules::SocialKinButton:
        connection->socialKinUrl(address);
        return open(address);
    case Rules::EntireFolder:
        return uploadFolder();
    case Rules::Photos:
        return outcome(connection->grabPhotos());
    case Rules::Videos:
        return outcome(connection->grabVideos());
    case Rules::Files:
        return outcome(connection->grabFiles());
    case Rules::RecordVoice:
        return outcome(connection->grabVoice());
    case Rules::ShootVideo:
        return outcome(connection->grabVideo());
    default:
        // Any other number may still be a capture shape, which ToolbarRules maps to its shape.
        if (Rules::isShape(command))
            return outcome(connection->grabScreenCapture(Rules::shapeOf(command)));
        return failure(QStringLiteral("Unknown command %1.").arg(command));
    }
}

QJsonObject ToolbarService::search(const QString& text)
{
    AgentConnection* connection = agent(true);
    if (!connection)
        return noAgent();
    QString address;
    // The typed text passes through ToolbarRules before it becomes a tag search address.
    connection->tagsUrl(Rules::searchText(text), address);
    return open(address);
}

// Starts the agent if needed; when no agent can be had, the answer is a bare done(). If the user
// is already signed in (checked with a ping), the current state is returned instead of logging in
// again.
QJsonObject ToolbarService::signIn(bool useAutoLogin)
{
    AgentConnection* connection = agent(true);
    if (!connection)
        return done();
    if (connection->isLoggedIn(true))
        return state();
    return outcome(connection->login(useAutoLogin));
}

QJsonObject ToolbarService::signOut()
{
    // Never starts the agent, and signing out while signed out does nothing.
    AgentConnection* connection = agent(false);
    if (!connection || !connection->isLoggedIn(true))
        return done();
    QString base;
    // The base address is read before logout so the sign-out page can still be opened. An empty
    // base opens nothing.
    connection->serviceBaseUrl(base);
    connection->logout();
    QJsonObject answer = open(base.isEmpty() ? base : base + QStringLiteral("SignInAction.qz?action=signout"));
    return answer;
}

// Reached only from runCommand after agent(true) succeeded, so m_agent is set when it is
// dereferenced below.
QJsonObject ToolbarService::uploadFolder()
{
    // Three picker results are possible: no value means no picker, an empty string means the user
    // cancelled, and anything else is the chosen folder.
    const std::optional<QString> folder = m_pickFolder ? m_pickFolder(folderPickerTitle) : std::nullopt;
    if (!folder)
        return failure(QStringLiteral("This desktop offers no folder picker (xdg-desktop-portal)."));
    if (folder->isEmpty())
        return done(); // cancelled
    ToolbarGrabTarget target(*m_agent);
    const FileCollector::Outcome outcome = FileCollector(target).collect({ *folder });
    // HandedOver answers done() and NotStarted answers the agent's reason. Any other outcome is
    // answered as done(), leaving the collector's message to explain it.
    QJsonObject answer = outcome == FileCollector::Outcome::HandedOver || outcome == FileCollector::Outcome::NotStarted
        ? this->outcome(outcome == FileCollector::Outcome::HandedOver)
        : done();
    // The collector's last message is sent along as an "inform" box.
    if (!target.message.isEmpty())
        answer.insert(QStringLiteral("inform"), box(QStringLiteral("Vistrel"), target.message));
    return answer;
}
