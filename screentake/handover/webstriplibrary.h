#pragma once

// The browser toolbar's library, loaded for one hand-over of a capture: lib/vistrel/libwebstrip.so of the
// install folder first, then by plain name; VISTREL_WEBSTRIP_LIBRARY names another file instead (the
// tests name a missing one). Used on the GUI thread; the library is unloaded again before returning.
#include <QString>

class WebstripLibrary {
public:
    enum class Result {
        HandedOver,
        NotFound, // no library could be loaded
        NoExport, // the library has no DllAddURLA
    };

    static Result handOver(const QString& path);
    // The files tried, in order.
    static QStringList candidates();
};
