#pragma once

#include "agentids.h"
#include "service/sessionstate.h"
#include "windows/traymenu.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

// The agent's icon in the desktop's notification area: its picture and tip follow the session, its
// menu is built afresh each time it opens. Where the desktop has no notification area the icon is
// kept all the same, and the agent is reached through its window; the menu is then made only when
// an area that came later first asks for it.
// Areas that speak over the bus report clicks but never double clicks: two clicks within the
// desktop's double-click time come out as one double click, on every kind of area.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    // Named after the icon resources they show.
    using State = AgentIds::Tray::Icon;
    using enum AgentIds::Tray::Icon;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Adds the icon signed out with an empty tip; remove() takes it away again.
    void add();
    void remove();
    bool isAdded() const { return m_icon.isVisible(); }

    // Shows the session's state, with the progress of running uploads in the tip.
    void update(const SessionState& session);
    State state() const { return m_state; }
    QString toolTip() const { return m_icon.toolTip(); }
    // The menu, made on first use; its signals come out as menuAboutToShow() and command().
    TrayMenu* menu();
    bool hasMenu() const { return m_menu != nullptr; }

    static State stateOf(const SessionState& session);
    static QString tipText(State state, int uploadJobs, const SessionState::UploadProgress& progress);
    static QIcon icon(State state);

Q_SIGNALS:
    // Trigger for a click, DoubleClick for a double click however the area reported it.
    void activated(QSystemTrayIcon::ActivationReason reason);
    void menuAboutToShow();
    void command(int id);

private:
    void show(State state, const QString& tip);
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    // What the user did, or nothing when the area reports a double click already made of two clicks.
    std::optional<QSystemTrayIcon::ActivationReason> recognise(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<TrayMenu> m_menu;
    QSystemTrayIcon m_icon;
    State m_state = SignedOut;
    QElapsedTimer m_sinceClick; // valid while a click may still become a double click
    QElapsedTimer m_sinceMadeDoubleClick; // valid after two clicks made a double click
};
