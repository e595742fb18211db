#pragma once

// Prepares one picture item in the background: its job is queued on the process-wide picture pool
// (a bounded number of threads, however many items there are), waits there for the image slot (or
// for its cancel event), runs, gives the slot back and posts ImageDoneNotice to the receiver
// (wParam = the ticket it was given). Owned by the item control on the GUI thread. Cancelling and
// destruction never wait for the job: a job still waiting never runs, and one under way stops at
// its next look at the cancel event, removes the files it wrote and posts nothing; a finished job
// whose result is never taken has its files removed too.
#include "picturejob.h"

#include <memory>

class QObject;

class PictureWorker {
public:
    PictureWorker(const PictureJob& job, QObject* receiver, qintptr ticket);
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    void start();
    // Sets the cancel event and detaches the receiver; returns at once. The files of a job that
    // finished but was never taken are removed.
    void cancel();
    // The finished job, now the caller's (its files stay); call it only after the notice arrived.
    const PictureJob& take();

    // Waits up to `milliseconds` for every queued and running job of the process to end; true when
    // they have. For orderly shutdown and tests.
    static bool waitForIdle(int milliseconds);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
