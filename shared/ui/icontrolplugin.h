#pragma once

// What a control library offers: the root object of its Qt plugin implements this interface, its
// plugin metadata (Q_PLUGIN_METADATA(IID IControlPlugin_iid FILE "<library>.json")) names its
// controls' identifiers under "progIds" and what they need under "needs" (see ControlMetadata), and
// the library exports the registration entry points below. Called on the GUI thread only.
// Everything a control makes must be parented to the control, because the library is unloaded once
// the last control made by it is gone.
#include "ui/componentregistry.h"
#include "vistrel_ui_export.h"

#include <QStringList>
#include <QtPlugin>

class QWidget;

class VISTREL_UI_EXPORT IControlPlugin {
public:
    virtual ~IControlPlugin() = default;

    // A new control for one of the identifiers of the metadata, spelled as there, a child of parent;
    // null when it cannot be made. The control offers its interfaces through qobject_cast
    // (Q_INTERFACES) and its events as Qt signals.
    virtual QWidget* createControl(const QString& progId, QWidget* parent) = 0;
};

#define IControlPlugin_iid "org.norvane.vistrel.IControlPlugin/2.0"
Q_DECLARE_INTERFACE(IControlPlugin, IControlPlugin_iid)

// Placed once in a control library's source: the C entry points an installer calls to enter or remove
// the library's identifiers in the classes file, with the library's own path. Each answers
// ComponentRegistry::RegistrationDone or RegistrationFailed.
#define VISTREL_CONTROL_REGISTRATION_EXPORTS                                                                           \
    extern "C" Q_DECL_EXPORT int registerComponents()                                                                  \
    {                                                                                                                  \
        return ComponentRegistry::registerLibraryAt(reinterpret_cast<const void*>(&registerComponents));               \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT int unregisterComponents()                                                                \
    {                                                                                                                  \
        return ComponentRegistry::unregisterLibraryAt(reinterpret_cast<const void*>(&unregisterComponents));           \
    }
