#pragma once

#include <QString>

// One thing a grab puts into the user's folders: a file, a web address or a generated piece.
struct GrabItem {
    QString address; // what is uploaded or linked
    QString sourceAddress; // the page it came from, may be empty
    QString savePath; // the local file that is uploaded
    QString name;
    bool webPage = false; // saved as a piece before upload
    bool link = false; // only the address is uploaded
    bool note = false; // written in the editor first
    QString description;
    qint32 width = 0;
    qint32 height = 0;

    // A file from disk: named after the file without its extension; a ".htm" file gets a fresh
    // piece in the cache, so the upload never changes the user's own copy.
    static GrabItem forFile(const QString& path);
};
