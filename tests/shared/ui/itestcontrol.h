#pragma once

// The interface of the test controls, so the test can tell them apart and make them fire events.
// GUI thread only, like every control.
#include <QString>
#include <QtPlugin>

class ITestControl {
public:
    virtual ~ITestControl() = default;

    // The identifier the library was asked to make the control under.
    virtual QString progId() const = 0;
    // Where the library finds the process's agent settings.
    virtual const void* agentSettingsAddress() const = 0;
    // Raises OnSaveProgress to every connected receiver.
    virtual void fireSaveProgress(int progress, const QString& status) = 0;
};

#define ITestControl_iid "org.norvane.vistrel.test.ITestControl/1.0"
Q_DECLARE_INTERFACE(ITestControl, ITestControl_iid)
