#pragma once

// Where a capture is saved and how: "Captured.jpg", or "CapturedN.jpg" with the first free N, in the
// install folder's Cache folder when it is there and writable, else a folder only the user may enter
// ($XDG_CACHE_HOME/vistrel, else the runtime folder); written as a quality 100 JPEG, mode 0600, that
// appears under its name only when whole. Stateless; any thread. Failures come back as the JPEG
// writer's texts and leave no file.
#include <QImage>
#include <QString>

class CaptureFile {
public:
    static constexpr int quality = 100;

    // The folder captures go to for a program installed under `installFolder`.
    static QString folderFor(const QString& installFolder);
    // Creates the next free capture file in `folder` (never through an existing name or link, so no
    // other file is ever written) and returns its path; empty when none could be created.
    static QString reserve(const QString& folder);
    // Saves `picture` into a newly reserved file of `folder`; the path, or empty with `errorText` set.
    static QString save(const QImage& picture, const QString& folder, QString& errorText);
};
