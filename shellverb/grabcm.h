#pragma once

// The file-manager command "Upload to my Vistrel account": runs the upload of the selection it was
// given, as the file managers' entries ask it to (by position). Holds the agent connection from its
// first use on; GUI thread. An agent that cannot be reached makes the command do nothing.
#include "core/filecollector.h"
#include "shellverbids.h"

#include <QString>
#include <QStringList>
#include <memory>

class AgentConnection;
class GrabTarget;

class GrabCM {
public:
    enum Result {
        Ok,
        Fail, // the command is unknown
    };

    GrabCM();
    ~GrabCM();

    // The selection, replacing the one before; always succeeds. `unnamed`: selected entries whose
    // names could not be read as text, left out and counted in the message.
    void initialize(const QStringList& paths, const QList<FileCollector::LeftOut>& unnamed = {});

    // Position 0 runs the upload; any other position fails.
    Result invokeByPosition(int position);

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
