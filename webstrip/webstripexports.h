#pragma once

// The functions libwebstrip.so exports with C linkage, so that other programs (the screen-capture
// tool) find them by name with dlsym. Any thread; the path stays the caller's. Each hands the file to
// the agent and always returns 0: what the agent does with it is not the caller's concern.
#define WEBSTRIP_EXPORT extern "C" __attribute__((visibility("default")))

// The path as UTF-16 text, ending in a zero; a null path does nothing.
WEBSTRIP_EXPORT int DllAddURL(const char16_t* path);
// The path in the system's 8-bit file name encoding, ending in a zero; a null path does nothing.
WEBSTRIP_EXPORT int DllAddURLA(const char* path);
