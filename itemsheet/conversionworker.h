#pragma once

// Converts one Word item on a thread of its own (WordConverter, waiting its turn among the process's
// conversions) into a new ".htm" cache file, then
// posts ConversionDoneNotice to the receiver: wParam = the ticket it was given, lParam 1 when
// converted, 0 when not. Owned by the item control on the GUI thread; destruction stops the
// conversion (LibreOffice is killed) and waits for the thread.
#include "core/workerthread.h"

#include <QString>

class QObject;

class ConversionWorker {
public:
    ConversionWorker(const QString& documentPath, const QString& folderCache, QObject* receiver, qintptr ticket);
    ~ConversionWorker();
    ConversionWorker(const ConversionWorker&) = delete;
    ConversionWorker& operator=(const ConversionWorker&) = delete;

    void start();
    // Stops a conversion in progress and waits for the thread to end.
    void stopAndWait();

    // Read only after the notice arrived (or after stopAndWait()).
    QString outputPath() const { return m_outputPath; }
    QString error() const { return m_error; }

private:
    void run();

    QString m_documentPath;
    QString m_folderCache;
    QObject* m_receiver;
    qintptr m_ticket;
    QString m_outputPath;
    QString m_error;
    WorkerThread m_thread;
};
