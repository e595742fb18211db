#pragma once

#include <curl/curl.h>

// libcurl, loaded when the first request is made: an agent that waits in the tray never maps it, nor
// the TLS, Kerberos, LDAP and SSH libraries that come with it. Loaded once, never unloaded.
class CurlLibrary {
public:
    // Null when libcurl cannot be loaded.
    static const CurlLibrary* instance();

    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;

private:
    bool load();
};
