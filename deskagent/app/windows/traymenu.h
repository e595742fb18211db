#pragma once

#include "agentids.h"

#include <QMenu>

// The tray icon's menu, built afresh for the state it is shown in. Every entry carries its command
// identifier as its data; choosing one reports that identifier.
class TrayMenu : public QMenu {
    Q_OBJECT

public:
    using Command = AgentIds::Menu::Command;
    using enum AgentIds::Menu::Command;

    struct State {
        bool signedIn = false;
        bool newVersion = false;
        bool runAtStart = false;
    };

    explicit TrayMenu(QWidget* parent = nullptr);

    void rebuild(const State& state);
    // The entry of a command, or null when the menu does not hold it.
    QAction* action(int command) const;

Q_SIGNALS:
    void command(int id);

private:
    QAction* addCommand(int id, const QString& text);
};
