#pragma once

// Where a file collection goes: the four grab calls of the agent's automation interface and the
// information box. Implementations belong to the caller; FileCollector only borrows one for a run.
// A call that fails returns false; the collector decides what a failure means.
#include "vistrel_core_export.h"

#include <QString>

class VISTREL_CORE_EXPORT GrabTarget {
public:
    virtual ~GrabTarget() = default;

    virtual bool grabStart(qint32& grabId) = 0;
    // Adds one file with its readable name; no description, no source address, not a link.
    virtual bool grabUrl(qint32 grabId, const QString& path, const QString& name) = 0;
    virtual bool grabEnd(qint32 grabId) = 0;
    virtual bool grabCancel(qint32 grabId) = 0;
    // An information box without owner, captioned "Vistrel".
    virtual void inform(const QString& text) = 0;
};
