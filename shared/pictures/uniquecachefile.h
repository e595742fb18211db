#pragma once

#include "vistrel_pictures_export.h"

#include <QString>

// New, empty files for prepared pictures: "QZ" + a random part + ".TMP", created so that no two
// callers, in this process or another, ever get the same one.
class VISTREL_PICTURES_EXPORT UniqueCacheFile {
public:
    // Creates the file in folder, else in the temporary folder; when even that fails the name is
    // "QZP.htm" in the current folder. A suffix is appended to the created name (QZ1a2B3c.TMP.jpg); a
    // suffix that would lead into another folder is not used.
    static QString create(const QString& folder, const QString& suffix = QString());

private:
    static QString createIn(const QString& folder, const QString& suffix);
};
