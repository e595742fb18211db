#include "pictureworker.h"

#include "controlnotice.h"
#include "imageslot.h"

PictureWorker::PictureWorker(const PictureJob& job, QObject* receiver, qintptr ticket)
    : m_job(job)
    , m_receiver(receiver)
    , m_ticket(ticket)
{
}

PictureWorker::~PictureWorker() { cancelAndWait(); }

void PictureWorker::start()
{
    m_thread.start([this] { run(); });
}

void PictureWorker::cancelAndWait()
{
    m_cancel.set();
    m_thread.stop();
}

void PictureWorker::run()
{
    {
        ImageSlotHold slot;
        if (!slot.acquire(m_cancel))
            return;
        m_job.run();
    }
    // The receiver outlives this thread: its owner joins the thread before it goes.
    ControlNotice::post(m_receiver, ControlNotice::ImageDoneNotice, m_ticket);
}
