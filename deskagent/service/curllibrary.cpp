/*
 * Loads libcurl at run time and fills the function pointers of one shared CurlLibrary. loaded()
 * runs load() on that single instance the first time it is called. instance() hands the instance
 * out only when load() reported nothing, and loadError() returns the report.
 */
#include "service/curllibrary.h"

#include <QLibrary>

namespace {

// The library's run-time name: the one its development package links programs against.
constexpr int curlVersion = 4;

// Casts the symbol to the pointer's type. On a miss it records which file lacked which function,
// for the error message.
template <typename Function> bool resolve(QLibrary& library, const char* name, Function& function, QString& missing)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        missing = QStringLiteral("%1 has no function %2").arg(library.fileName(), QLatin1StringView(name));
    return function != nullptr;
}

} // namespace

const CurlLibrary::Loaded& CurlLibrary::loaded()
{
    // A function-local static, so loading is tried at most once per process, and concurrent first
    // callers wait for that one attempt.
    static const Loaded once = [] {
        Loaded attempt;
        attempt.error = attempt.library.load();
        return attempt;
    }();
    return once;
}

const CurlLibrary* CurlLibrary::instance() { return loaded().error.isEmpty() ? &loaded().library : nullptr; }

QString CurlLibrary::loadError() { return loaded().error; }

QString CurlLibrary::load()
{
    const QString chosen = qEnvironmentVariable("VISTREL_CURL_LIBRARY");
    // Static so the library object outlives this call; QLibrary's destructor does not unload the
    // library, so the pointers stay valid.
    static QLibrary library;
    // With no override, the name "curl" and version 4 make the platform's versioned file name,
    // such as libcurl.so.4 on Linux.
    if (chosen.isEmpty())
        library.setFileNameAndVersion(QStringLiteral("curl"), curlVersion);
    else
        library.setFileName(chosen);
    if (!library.load())
        return QStringLiteral("the web library could not be loaded: %1").arg(library.errorString());
    QString missing;
    CURLcode (*globalInit)(long) = nullptr;
    // The chain stops at the first missing function, so missing names only that one and the
    // pointers after it stay null.
    const bool resolved = resolve(library, "curl_global_init", globalInit, missing)
        && resolve(library, "curl_easy_init", easyInit, missing)
        && resolve(library, "curl_easy_cleanup", easyCleanup, missing)
        && resolve(library, "curl_easy_setopt", easySetopt, missing)
        && resolve(library, "curl_easy_perform", easyPerform, missing)
        && resolve(library, "curl_easy_getinfo", easyGetinfo, missing)
        && resolve(library, "curl_easy_strerror", easyStrerror, missing)
        && resolve(library, "curl_slist_append", slistAppend, missing)
        && resolve(library, "curl_slist_free_all", slistFreeAll, missing);
    if (!resolved)
        return QStringLiteral("the web library is not usable: %1").arg(missing);
    // The init pointer stays local because it is called only here, once per process.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return QStringLiteral("the web library %1 could not be initialised").arg(library.fileName());
    return {};
}
