#pragma once

// The browser toolbar's requests, answered from the agent's state through the toolbar's own agent
// connection (the band's, which lives as long as the host):
//   {"toolbar":"state"}                       the buttons for the agent's sign-in state and message
//   {"toolbar":"click", "command", "arrow"}   a button (its main part, or its drop-down arrow)
//   {"toolbar":"choose", "menu", "number"}    a menu's command, or an item of the agent's lists
//   {"toolbar":"search", "text"}              the tag search
//   {"toolbar":"tipOff", "name"}              "Don't show next time" for a tip
// An answer is {"ok": true} with what the extension must do: "state" (show it), "menu" (open it:
// {"number", "entries"}), "open" (an address, in the tab of the window that shows the toolbar),
// "grab" ("selection", "page", "link": the extension reads the page), "tip" and "notFound" (texts to
// show around a selection grab). {"ok": false, "error"} when the agent refused; "agent": false when it
// is not there. A refresh never starts the agent; a click does. Lives on one thread at a time.
#include "toolbarrules.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <optional>

class AgentConnection;

class ToolbarService {
public:
    // Shows the desktop's folder picker with `title`: the chosen folder, empty when cancelled, nothing
    // when the desktop has no picker.
    using FolderPicker = std::function<std::optional<QString>(const QString& title)>;

    explicit ToolbarService(const QDBusConnection& bus = QDBusConnection::sessionBus(), FolderPicker picker = {});
    ~ToolbarService();
    ToolbarService(const ToolbarService&) = delete;
    ToolbarService& operator=(const ToolbarService&) = delete;

    QJsonObject answer(const QJsonObject& request);

    // Whether a request waits for the user (a picker, a question), so it must not hold up the others.
    static bool waitsForUser(const QJsonObject& request);

    static QJsonArray toJson(const QList<ToolbarRules::Entry>& entries);

private:
    // The connection, made when the agent runs (or, with `start`, started); null without an agent.
    AgentConnection* agent(bool start);
    QJsonObject state();
    QJsonObject click(int command, bool arrow);
    QJsonObject choose(int menu, int number);
    QJsonObject runCommand(int command);
    QJsonObject search(const QString& text);
    QJsonObject menuAnswer(int menu);
    QJsonObject signIn(bool useAutoLogin);
    QJsonObject signOut();
    QJsonObject uploadFolder();
    QJsonObject open(const QString& address);
    // Done, or the agent's reason.
    QJsonObject outcome(bool done);
    bool signedIn(bool pingFirst);
    bool labelsOn() const { return m_displayMode == 0; }

    QDBusConnection m_bus;
    FolderPicker m_pickFolder;
    std::unique_ptr<AgentConnection> m_agent;
    QString m_agentOwner; // the unique bus name of the agent the connection was made with
    quint32 m_displayMode;
    ToolbarRules::AgentLists m_lists;
};
