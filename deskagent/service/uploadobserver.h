#pragma once

#include <QString>

// Whoever follows an upload job's worker: an UploadRun (which passes it on to the progress window), a test.
// Called from the job's worker thread; an implementation that touches widgets must queue to its own thread.
class UploadObserver {
public:
    enum class ItemState { Uploading, Uploaded, Failed };

    virtual ~UploadObserver() = default;
    virtual void statusChanged(const QString& text) = 0;
    virtual void itemChanged(int item, ItemState state, const QString& timeText, const QString& statusText) = 0;
    virtual void progressChanged(qint64 bytesSoFar, qint64 totalBytes) = 0;
    // "Upload Error": true to try the refused chunk again. Blocks the worker until answered.
    virtual bool askRetry() = 0;
    virtual void finished(bool allUploaded, bool cancelled, const QString& finalText) = 0;
};
