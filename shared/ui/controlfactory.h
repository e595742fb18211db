#pragma once

// Makes a control from its programmatic identifier: finds the library in the classes file, reads its
// plugin metadata (ControlMetadata) without running its code, and only when that declares the
// identifier loads it as a Qt plugin and asks its IControlPlugin for the control. GUI thread only, with a QApplication.
// The control belongs to its parent (or to the caller when there is none). Every failure gives a
// null control and a text saying what is wrong; nothing is left behind.
// A library is held while any control it made lives; once the last one is destroyed its hold is given
// back from the event loop (the library's root object goes). Its code stays mapped all the same:
// types a library registers with Qt outlive the library, so unmapping it could crash later. Its
// loader stays as well (unloaded), so holding the library again does not read its metadata again.
#include "vistrel_ui_export.h"

#include <QObject>
#include <QString>
#include <QWidget>
#include <QtPlugin>

#include <optional>

class IControlPlugin;
class QPluginLoader;

class VISTREL_UI_EXPORT ControlFactory {
public:
    struct Created {
        QWidget* widget = nullptr;
        QString error; // empty on success
    };

    template <typename Interface> struct CreatedAs {
        QWidget* widget = nullptr;
        Interface* control = nullptr; // the same object as widget
        QString error;
    };

    static Created create(const QString& progId, QWidget* parent = nullptr);

    // Also fails, destroying the control again, when it does not offer Interface.
    template <typename Interface> static CreatedAs<Interface> create(const QString& progId, QWidget* parent = nullptr)
    {
        const Created created = create(progId, parent);
        if (!created.widget)
            return { nullptr, nullptr, created.error };
        auto* control = qobject_cast<Interface*>(created.widget);
        if (!control) {
            delete created.widget;
            return { nullptr, nullptr, missingInterface(progId, qobject_interface_iid<Interface*>()) };
        }
        return { created.widget, control, {} };
    }

private:
    static QString missingInterface(const QString& progId, const char* iid);
    static QString registeredLibrary(const QString& progId, QString& error);
    static QPluginLoader& loaderOf(const QString& library);
    static std::optional<QString> declaredProgId(const QString& library, const QString& progId, QString& error);
    static IControlPlugin* holdLibrary(const QString& library, const QString& progId, QString& error);
    static void keepHeldWhileAlive(QWidget* control, const QString& library);
    static void releaseIfUnused(const QString& library);
};
