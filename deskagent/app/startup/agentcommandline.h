#pragma once

#include <QString>
#include <QStringList>

// What the agent was asked to do at start. The agent's own switches ("-show", "-welcome",
// "/RegServer") are matched against the whole command line without regard to case; "RegServer" and
// "UnregServer" are also found as words after "-" or "/". The GNU-style options are for people and
// scripts on this desktop.
class AgentCommandLine {
public:
    enum class Action {
        Run, // the tray agent
        Help,
        Version,
        StoreCredentials,
        Register,
        Unregister,
        Invalid,
    };

    explicit AgentCommandLine(const QStringList& arguments);

    Action action() const { return m_action; }
    bool showWindow() const { return equals(QStringLiteral("-show")); }
    bool openWelcomePage() const { return equals(QStringLiteral("-welcome")); }
    // The e-mail address of --store-credentials.
    QString email() const { return m_email; }
    // Why the command line was not understood.
    QString error() const { return m_error; }

    static QString usage();

private:
    Action findAction();
    bool equals(const QString& text) const;
    bool hasSwitch(const QString& word) const;

    QStringList m_arguments;
    QString m_text;
    QString m_email;
    QString m_error;
    Action m_action = Action::Run;
};
