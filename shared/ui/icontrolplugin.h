#pragma once

// What a control library offers: the root object of its Qt plugin implements this interface, and
// the library exports the registration entry points below. Called on the GUI thread only.
// Everything a control makes must be parented to the control, because the library is unloaded once
// the last control made by it is gone.
#include "componentregistry.h"
#include "vistrel_ui_export.h"

#include <QStringList>
#include <QtPlugin>

class QWidget;

class VISTREL_UI_EXPORT IControlPlugin {
public:
    virtual ~IControlPlugin() = default;

    // The programmatic identifiers of the library's controls, each with its version suffix
    // ("itemsheet.ShareFileUI.1"); the form without the suffix is registered along with it.
    virtual QStringList progIds() const = 0;

    // A new control for one of progIds() as spelled there, a child of parent; null when it cannot
    // be made. The control offers its interfaces through qobject_cast (Q_INTERFACES).
    virtual QWidget* createControl(const QString& progId, QWidget* parent) = 0;
};

#define IControlPlugin_iid "org.norvane.vistrel.IControlPlugin/1.0"
Q_DECLARE_INTERFACE(IControlPlugin, IControlPlugin_iid)

// Placed once in a control library's source: the C entry points an installer calls to enter or remove
// the library's identifiers in the classes file, with the library's own path. Each answers
// AutomationResult::S_OK or E_FAIL.
#define VISTREL_CONTROL_REGISTRATION_EXPORTS                                                                           \
    extern "C" Q_DECL_EXPORT int registerComponents()                                                                  \
    {                                                                                                                  \
        return ComponentRegistry::registerLibraryAt(reinterpret_cast<const void*>(&registerComponents));               \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT int unregisterComponents()                                                                \
    {                                                                                                                  \
        return ComponentRegistry::unregisterLibraryAt(reinterpret_cast<const void*>(&unregisterComponents));           \
    }
