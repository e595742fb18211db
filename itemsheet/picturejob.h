#pragma once

// One picture item's preparation: what the item control hands its worker and what the worker hands
// back. Plain data; the worker owns it while it runs and the GUI thread reads it after the worker's
// ImageDoneNotice.
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>

struct PictureJob {
    // In
    QString url; // the source picture
    QString savePath; // the file that will be uploaded
    QString folderCache; // where prepared files go
    QString thumbnailBasePath; // empty until side files exist
    int scaleToSize = 800; // longest edge; -1 keeps the picture as it is

    // Out
    int thumbnailResult = 0; // ThumbnailMaker::Result of the side files; 0 when not made
    QSize size { 0, 0 }; // the uploaded picture's size
    bool scalingFailed = false;
    bool madeSavePath = false; // savePath is a file this job wrote into the cache
    QString error; // why the picture could not be prepared, for the user
    bool cancelled = false; // stopped by `cancel`: nothing it wrote is left
    QStringList files; // every file this job wrote, side files included

    // Removes every file the job wrote: for a job whose result nobody takes.
    void discard();

    // Runs the job on the calling thread: shrinks the picture into a cache file (unless it fits or
    // is kept), then writes the thumbnail and icon once per item. A set cancel flag stops it at its
    // next look; the files it made are then removed.
    void run(const std::atomic<bool>* cancel = nullptr);
};
