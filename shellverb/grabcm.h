#pragma once

// The file-manager command "Upload to my Vistrel account": what the file managers' entries ask of
// it (the menu item, its help text, running it by position or by text) over the selection it was
// given. Holds the agent connection from its first use on; GUI thread. Failures are result codes;
// an agent that cannot be reached makes the command do nothing.
#include "filecollector.h"
#include "shellverbids.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class AgentConnection;
class GrabTarget;

class GrabCM {
public:
    enum Result {
        Ok,
        Fail, // the command is unknown
        InvalidArgument,
        InsufficientBuffer, // the help text was cut to the buffer
    };
    struct MenuItem {
        QString text; // empty for a separator
        int commandId = 0;
    };

    GrabCM();
    ~GrabCM();

    // The selection, replacing the one before; always succeeds. `unnamed`: selected entries whose
    // names could not be read as text, left out and counted in the message.
    void initialize(const QStringList& paths, const QList<FileCollector::LeftOut>& unnamed = {});

    // Inserts a separator and the command at `index` (clamped to the menu), the command with
    // `firstCommandId`; the number of commands added (0 when only the default item is asked for).
    int queryContextMenu(std::vector<MenuItem>& menu, int index, int firstCommandId, unsigned flags) const;
    // Copies the help text into `buffer` for the help-text requests, at most `bufferSize` - 1
    // characters (a terminating zero takes the last place); other requests write nothing.
    Result commandString(int commandOffset, ShellverbIds::CommandString type, QString& buffer, int bufferSize) const;
    // Position 0 runs the upload; any other position fails.
    Result invokeByPosition(int position);
    // The text "grab" (any case) is accepted without running anything; any other text fails.
    Result invokeByVerb(const QString& verb) const;

    // What the last upload came to; NotStarted also when the agent could not be reached or nothing
    // was selected.
    FileCollector::Outcome lastOutcome() const { return m_lastOutcome; }

private:
    void runUpload();

    QStringList m_selection;
    QList<FileCollector::LeftOut> m_unnamed;
    std::unique_ptr<AgentConnection> m_agent;
    std::unique_ptr<GrabTarget> m_target;
    FileCollector::Outcome m_lastOutcome = FileCollector::Outcome::NotStarted;
};
