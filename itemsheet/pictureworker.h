#pragma once

// Prepares one picture item on a thread of its own: waits for the process-wide image slot (or for
// its cancel event), runs the job, gives the slot back and posts ImageDoneNotice to the receiver
// (wParam = the ticket it was given). Owned by the item control on the GUI thread; destruction
// cancels and waits. A cancelled worker that never got the slot posts nothing.
#include "cancelevent.h"
#include "picturejob.h"
#include "workerthread.h"

class QObject;

class PictureWorker {
public:
    PictureWorker(const PictureJob& job, QObject* receiver, qintptr ticket);
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    void start();
    // Sets the cancel event and waits, without time limit, for the thread to end; a worker that
    // already holds the slot finishes its job first.
    void cancelAndWait();
    // The finished job; read it only after the notice arrived (or after cancelAndWait()).
    const PictureJob& job() const { return m_job; }

private:
    void run();

    PictureJob m_job;
    QObject* m_receiver;
    qintptr m_ticket;
    CancelEvent m_cancel;
    WorkerThread m_thread;
};
