#pragma once

#include <QEvent>

class QObject;

// A message posted to the agent's main window from any thread, with two parameters.
// The numbers keep the agent's message identifiers (WM_APP = 0x8000).
class AgentMessage : public QEvent {
public:
    enum Id {
        WM_APP_MESSAGECLICK = 32778,
        WM_APP_TRAYNOTIFY = 32779,
        WM_APP_SESSIONUPDATE = 32780,
        WM_APP_SIGNINREQUEST = 32781,
        WM_APP_GRABJOB = 32782,
    };

    AgentMessage(Id id, qintptr wParam, qintptr lParam);

    Id id() const { return Id(type()); }
    qintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }

    // Queued to the target's thread; safe from any thread.
    static void post(QObject* target, Id id, qintptr wParam, qintptr lParam);

private:
    qintptr m_wParam;
    qintptr m_lParam;
};
