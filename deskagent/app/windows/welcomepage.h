#pragma once

#include "agentids.h"

#include <QHash>
#include <QWidget>

class LinkLabel;
class QGridLayout;
class QLayout;
class QPushButton;
class SessionState;

// The main window's content: the sign-in offer while signed out, the agent's tools and help pages
// while signed in, and the line that shows the last service error. Every child control is tagged
// with its identifier (ControlId); clicking a link, picture or button reports the command it
// stands for.
class WelcomePage : public QWidget {
    Q_OBJECT

public:
    using enum AgentIds::Welcome::Control;

    explicit WelcomePage(SessionState& session, QWidget* parent = nullptr);

    // Shows the controls of the current sign-in state; "Sign in" stays disabled while one runs.
    void refresh(bool signingIn);
    // Shows the error line while the session holds an error, hides it otherwise.
    void updateError();

    // Whether the link to the browser toolbar is offered (hidden until it is), and with which text
    // (empty: the link's own).
    void setToolbarOffered(bool offered, const QString& text = {});
    bool isToolbarOffered() const { return m_toolbarOffered; }

    // The child control with that identifier, or null.
    QWidget* control(int id) const { return m_controls.value(id); }

Q_SIGNALS:
    void command(int id);

private:
    QLayout* buildSignedOutArea();
    QLayout* buildSignedInArea();
    QGridLayout* buildToolList();
    QLayout* buildHelpList();
    QLayout* buildErrorLine();
    QLayout* buildFooter();

    template <typename T> T* addControl(int id, T* widget);
    LinkLabel* addText(int id, const QString& text, bool bold = false);
    LinkLabel* addLink(int id, const QString& text);
    LinkLabel* addPicture(int id, const QString& picture, int commandId);
    QPushButton* addButton(int id, const QString& text);

    SessionState& m_session;
    QHash<int, QWidget*> m_controls;
    bool m_toolbarOffered = false;
};
