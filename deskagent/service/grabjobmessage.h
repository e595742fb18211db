#pragma once

#include "agentmessage.h"
#include "grabjob.h"

#include <memory>

// WM_APP_GRABJOB: hands a grab job to the main window, which owns it from then on. A message that is
// never delivered still frees its job.
class GrabJobMessage : public AgentMessage {
public:
    explicit GrabJobMessage(std::unique_ptr<GrabJob> job);

    std::unique_ptr<GrabJob> takeJob() { return std::move(m_job); }

    static void post(QObject* target, std::unique_ptr<GrabJob> job);

private:
    std::unique_ptr<GrabJob> m_job;
};
