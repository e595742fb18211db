/*
 * Registers the agent's control libraries in two ways: registerControls and unregisterControls
 * load each listed library found in the library folder and call its exported entry point, while
 * enterMissingForUser enters the controls of each installed library whose known control does not
 * resolve into the user's classes file, without calling into the library. Both walk the same fixed
 * list from knownLibraries. Both skip libraries that are not present and stop at the first
 * failure, leaving its message in m_error, which each call clears first.
 */
#include "startup/controlregistration.h"

#include "controls/controlprogids.h"
#include "settings/installprefix.h"
#include "settings/settingshive.h"
#include "ui/componentregistry.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

ControlRegistration::ControlRegistration(const QString& libraryFolder)
    : m_libraryFolder(libraryFolder)
{
}

QString ControlRegistration::defaultLibraryFolder() { return InstallPrefix::libraryFolder(); }

namespace {

// Each control library the agent registers, with one control it makes: that one being entered tells
// that the library is, without loading it.
struct ControlLibrary {
    QString fileName;
    QString knownProgId;
};

// The list order is the order libraries are handled in. A library added here needs one control it
// surely makes, since that control alone decides whether the library counts as entered.
QList<ControlLibrary> knownLibraries()
{
    return { { QStringLiteral("libitemsheet.so"), ControlProgId::shareFileUi() },
        { QStringLiteral("libpostpanel.so"), ControlProgId::shareUi() },
        { QStringLiteral("libmarkupdesk.so"), ControlProgId::qzHtmlEditor() } };
}

} // namespace

QStringList ControlRegistration::controlLibraries()
{
    QStringList names;
    for (const ControlLibrary& library : knownLibraries())
        names << library.fileName;
    return names;
}

bool ControlRegistration::isEntered(const QString& progId)
{
    const std::optional<QString> library = ComponentRegistry::libraryFor(progId);
    // A relative path, or one that names no existing file, counts as not entered, so an entry
    // pointing at a library that has gone is entered again.
    return library && QFileInfo(*library).isAbsolute() && QFileInfo(*library).isFile();
}

bool ControlRegistration::enterMissingForUser(QStringList* entered)
{
    m_error.clear();
    // A classes file named by the environment stands alone: there is no user file to enter into.
    if (SettingsHive::filePath(SettingsHive::Hive::UserClasses).isEmpty())
        return true;
    for (const ControlLibrary& known : knownLibraries()) {
        // canonicalFilePath is empty when the file does not exist, which is how a library that is
        // not installed is skipped. It also resolves links, so the entry names the real file.
        const QString path = QFileInfo(QDir(m_libraryFolder).filePath(known.fileName)).canonicalFilePath();
        if (path.isEmpty() || isEntered(known.knownProgId))
            continue;
        // An empty optional means the file cannot be read as a plugin. This ends the whole call:
        // libraries before it stay entered and later ones are not tried.
        const std::optional<QStringList> progIds = ComponentRegistry::pluginProgIds(path);
        if (!progIds) {
            m_error = QStringLiteral("%1 is no control library").arg(path);
            return false;
        }
        if (!ComponentRegistry::registerComponents(path, *progIds, SettingsHive::Hive::UserClasses)) {
            m_error = QStringLiteral("the controls of %1 cannot be entered in %2")
                          .arg(path, SettingsHive::filePath(SettingsHive::Hive::UserClasses));
            return false;
        }
        if (entered)
            entered->append(path);
    }
    return true;
}

bool ControlRegistration::registerControls() { return callEach("registerComponents"); }

bool ControlRegistration::unregisterControls() { return callEach("unregisterComponents"); }

bool ControlRegistration::callEach(const char* entryPoint)
{
    m_error.clear();
    for (const QString& name : controlLibraries()) {
        const QString path = QDir(m_libraryFolder).filePath(name);
        if (!QFileInfo(path).isFile())
            continue;
        // Stays loaded until the command ends: the library registers types with Qt while it runs.
        QLibrary library(path);
        const auto entry = reinterpret_cast<int (*)()>(library.resolve(entryPoint));
        // The entry point must return exactly RegistrationDone; any other value fails the call
        // just as a missing entry point does, but only a missing one adds the loader's error text.
        if (!entry || entry() != ComponentRegistry::RegistrationDone) {
            m_error = QStringLiteral("cannot register the controls of %1").arg(path);
            if (!entry)
                m_error += QStringLiteral(": ") + library.errorString();
            return false;
        }
    }
    return true;
}
