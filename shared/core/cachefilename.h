#pragma once

#include "vistrel_core_export.h"

#include <QString>

// Names for generated pieces in the cache folder: a fresh GUID per call, so names never repeat.
// The folder itself is not created here.
class VISTREL_CORE_EXPORT CacheFileName {
public:
    // <cache folder>/<guid>.htm
    static QString next();
    // <folder>/<guid>.htm
    static QString nextIn(const QString& folder);
};
