#pragma once

#include <QString>
#include <curl/curl.h>

// libcurl, loaded when the first request is made: an agent that waits in the tray never maps it, nor
// the TLS, Kerberos, LDAP and SSH libraries that come with it. Loaded once, never unloaded; thread-safe.
// VISTREL_CURL_LIBRARY, when set, names the library file to load instead (tests name a missing one).
class CurlLibrary {
public:
    // Null when libcurl cannot be loaded; loadError() then says what is missing.
    static const CurlLibrary* instance();
    static QString loadError();

    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;

private:
    struct Loaded;
    static const Loaded& loaded();
    // An empty text when everything was found, else what is missing.
    QString load();
};

struct CurlLibrary::Loaded {
    CurlLibrary library;
    QString error;
};
