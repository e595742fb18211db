#pragma once

#include "vistrel_pictures_export.h"

#include <QString>

// New, empty files for prepared pictures and pages: "QZ" + a random part + ".TMP", created mode 0600
// so that no two callers, in this process or another, ever get the same one.
class VISTREL_PICTURES_EXPORT UniqueCacheFile {
public:
    // Creates the file in folder, else in privateFolder(). A suffix is appended to the created name
    // (QZ1a2B3c.TMP.jpg); a suffix that would lead into another folder is not used. Only absolute
    // folders are used. When no folder can take a file the result is empty and errorText, when
    // given, says so for the user: the caller's step fails, it never falls back to a name relative
    // to the current folder.
    static QString create(const QString& folder, const QString& suffix = QString(), QString* errorText = nullptr);

    // A folder only this user can enter, for files that find no place in the cache folder: "vistrel"
    // in the runtime folder, else "vistrel-" + the user id in the temporary folder. Made mode 0700
    // when missing; a folder of that name that belongs to someone else, is a link, or that others
    // can enter (and cannot be closed) is not used. Empty when there is none.
    static QString privateFolder();

private:
    static QString createIn(const QString& folder, const QString& suffix);
};
