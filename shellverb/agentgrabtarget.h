#pragma once

// The agent as a FileCollector's target: the grab calls go over the borrowed AgentConnection, the
// information box is a QMessageBox without owner (standard error in a program without a display). GUI thread; the
// connection outlives this object.
#include "core/grabtarget.h"

class AgentConnection;

class AgentGrabTarget : public GrabTarget {
public:
    explicit AgentGrabTarget(AgentConnection& agent);

    bool grabStart(qint32& grabId) override;
    bool grabUrl(qint32 grabId, const QString& path, const QString& name) override;
    bool grabEnd(qint32 grabId) override;
    bool grabCancel(qint32 grabId) override;
    void inform(const QString& text) override;

private:
    AgentConnection& m_agent;
};
