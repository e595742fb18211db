/*
 * Loads the first of candidates() that dlopen accepts, calls its DllAddURLA export with the
 * capture's path in the local file encoding, then unloads the library; the result tells how far it
 * got.
 */
#include "handover/webstriplibrary.h"

#include "settings/installprefix.h"

#include <QFile>
#include <QStringList>

#include <dlfcn.h>

namespace {

using AddUrlA = int (*)(const char*);

} // namespace

QStringList WebstripLibrary::candidates()
{
    const QString chosen = qEnvironmentVariable("VISTREL_WEBSTRIP_LIBRARY");
    // A non-empty setting replaces both default candidates.
    if (!chosen.isEmpty())
        return { chosen };
    return { InstallPrefix::libraryFolder() + QStringLiteral("/libwebstrip.so"), QStringLiteral("libwebstrip.so") };
}

WebstripLibrary::Result WebstripLibrary::handOver(const QString& path)
{
    void* library = nullptr;
    for (const QString& candidate : candidates()) {
        // RTLD_NOW resolves every symbol on loading, so a library with unmet dependencies fails
        // here and the next candidate is tried.
        library = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (library)
            break;
    }
    if (!library)
        return Result::NotFound;
    const auto addUrl = reinterpret_cast<AddUrlA>(dlsym(library, "DllAddURLA"));
    if (addUrl)
        addUrl(QFile::encodeName(path).constData());
    dlclose(library);
    return addUrl ? Result::HandedOver : Result::NoExport;
}
