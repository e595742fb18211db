#include "ui/controlfactory.h"

#include "settings/settingshive.h"
#include "ui/componentregistry.h"
#include "ui/controlmetadata.h"
#include "ui/icontrolplugin.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QPluginLoader>
#include <QThread>

namespace {

// A control library's loader and the number of its controls alive; the library is held (loaded)
// while that number is above zero. GUI thread only.
struct LibraryHold {
    QPluginLoader* loader = nullptr;
    int controls = 0;
    bool isControlLibrary = false; // its root object offered IControlPlugin
};

// Never destroyed: a control may still be destroyed while the program's statics are torn down.
QHash<QString, LibraryHold>& libraryHolds()
{
    static auto* holds = new QHash<QString, LibraryHold>;
    return *holds;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

} // namespace

ControlFactory::Created ControlFactory::create(const QString& progId, QWidget* parent)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return { nullptr, QStringLiteral("controls can only be made on the GUI thread of a QApplication") };
    if (!ComponentRegistry::isValidProgId(progId))
        return { nullptr, QStringLiteral("%1 is not a programmatic identifier").arg(quoted(progId)) };

    QString error;
    const QString library = registeredLibrary(progId, error);
    if (library.isEmpty())
        return { nullptr, error };
    // The library's metadata is read before any of its code runs: a library that makes no such
    // control is not loaded at all.
    const std::optional<QString> declared = declaredProgId(library, progId, error);
    IControlPlugin* plugin = declared ? holdLibrary(library, progId, error) : nullptr;
    QWidget* control = plugin ? plugin->createControl(*declared, parent) : nullptr;
    if (plugin && !control)
        error = QStringLiteral("the library %1 could not make the control %2").arg(quoted(library), quoted(progId));
    if (!control) {
        releaseIfUnused(library);
        return { nullptr, error };
    }
    keepHeldWhileAlive(control, library);
    return { control, {} };
}

QString ControlFactory::missingInterface(const QString& progId, const char* iid)
{
    return QStringLiteral("the control %1 does not offer the interface %2")
        .arg(quoted(progId), quoted(QString::fromLatin1(iid)));
}

QString ControlFactory::registeredLibrary(const QString& progId, QString& error)
{
    const auto library = ComponentRegistry::libraryFor(progId);
    if (!library || library->isEmpty()) {
        error = QStringLiteral("no control is registered as %1 in the classes file %2")
                    .arg(quoted(progId), quoted(SettingsHive::filePath(SettingsHive::Hive::Classes)));
        return {};
    }
    // A relative path would be looked up from wherever the host happens to run.
    if (!QFileInfo(*library).isAbsolute()) {
        error = QStringLiteral("the library %1 registered for %2 is not an absolute path")
                    .arg(quoted(*library), quoted(progId));
        return {};
    }
    if (!QFileInfo(*library).isFile()) {
        error = QStringLiteral("the library %1 registered for %2 does not exist").arg(quoted(*library), quoted(progId));
        return {};
    }
    return *library;
}

QPluginLoader& ControlFactory::loaderOf(const QString& library)
{
    LibraryHold& hold = libraryHolds()[library];
    if (!hold.loader) {
        hold.loader = new QPluginLoader(library);
        // Types a library registers with Qt outlive it, so its code stays mapped once loaded.
        hold.loader->setLoadHints(QLibrary::PreventUnloadHint);
    }
    return *hold.loader;
}

std::optional<QString> ControlFactory::declaredProgId(const QString& library, const QString& progId, QString& error)
{
    const QPluginLoader& loader = loaderOf(library);
    const QJsonObject metaData = loader.metaData();
    std::optional<QString> declared;
    if (metaData.isEmpty()) {
        error = QStringLiteral("the library %1 registered for %2 is not a control library: %3")
                    .arg(quoted(library), quoted(progId), loader.errorString());
    } else if (const auto metadata = ControlMetadata::fromPluginMetaData(metaData); !metadata) {
        error = QStringLiteral("the library %1 registered for %2 does not offer the interface %3")
                    .arg(quoted(library), quoted(progId), QStringLiteral(IControlPlugin_iid));
    } else {
        declared = metadata->declaredProgId(progId);
        if (!declared)
            error = QStringLiteral("the library %1 registered for %2 does not make that control")
                        .arg(quoted(library), quoted(progId));
    }
    return declared;
}

IControlPlugin* ControlFactory::holdLibrary(const QString& library, const QString& progId, QString& error)
{
    LibraryHold& hold = libraryHolds()[library];
    // Each hold loads once, so its one unload gives back exactly what it took. Qt before 6.6 counts
    // the loads of a file for all its users together, so another user may have closed it under this
    // hold; it is then loaded afresh.
    if (!hold.loader->isLoaded())
        hold.loader->unload();
    if (!hold.loader->load()) {
        error = QStringLiteral("the library %1 registered for %2 is not a control library: %3")
                    .arg(quoted(library), quoted(progId), hold.loader->errorString());
        return nullptr;
    }
    auto* plugin = qobject_cast<IControlPlugin*>(hold.loader->instance());
    hold.isControlLibrary = plugin != nullptr;
    if (!plugin)
        error = QStringLiteral("the library %1 registered for %2 does not offer the interface %3")
                    .arg(quoted(library), quoted(progId), QStringLiteral(IControlPlugin_iid));
    return plugin;
}

void ControlFactory::keepHeldWhileAlive(QWidget* control, const QString& library)
{
    ++libraryHolds()[library].controls;
    // The control's destructor is still running when destroyed() is emitted, so the library is given
    // back from the event loop, once that destructor has returned.
    QObject::connect(control, &QObject::destroyed, [library] {
        --libraryHolds()[library].controls;
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [library] { releaseIfUnused(library); }, Qt::QueuedConnection);
    });
}

void ControlFactory::releaseIfUnused(const QString& library)
{
    auto& holds = libraryHolds();
    const auto found = holds.find(library);
    if (found == holds.end() || found->controls > 0)
        return;
    if (found->loader)
        found->loader->unload();
    // The loader of a control library stays for its next hold, which then need not read the library's
    // metadata again; one that failed goes, so a library installed at that path later is seen afresh.
    if (found->isControlLibrary)
        return;
    delete found->loader;
    holds.erase(found);
}
