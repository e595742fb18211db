#include "curllibrary.h"

#include <QLibrary>

namespace {

// The library's run-time name: the one its development package links programs against.
constexpr int curlVersion = 4;

template <typename Function> bool resolve(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

} // namespace

const CurlLibrary* CurlLibrary::instance()
{
    static CurlLibrary library;
    static const bool loaded = library.load();
    return loaded ? &library : nullptr;
}

bool CurlLibrary::load()
{
    static QLibrary library(QStringLiteral("curl"), curlVersion);
    CURLcode (*globalInit)(long) = nullptr;
    const bool resolved = library.load() && resolve(library, "curl_global_init", globalInit)
        && resolve(library, "curl_easy_init", easyInit) && resolve(library, "curl_easy_cleanup", easyCleanup)
        && resolve(library, "curl_easy_setopt", easySetopt) && resolve(library, "curl_easy_perform", easyPerform)
        && resolve(library, "curl_easy_getinfo", easyGetinfo) && resolve(library, "curl_easy_strerror", easyStrerror)
        && resolve(library, "curl_slist_append", slistAppend) && resolve(library, "curl_slist_free_all", slistFreeAll);
    return resolved && globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}
