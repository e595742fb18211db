#include "pictureworker.h"

#include "cancelevent.h"
#include "controls/controlnotice.h"
#include "imageslot.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <mutex>

namespace {

// Pictures are prepared one at a time anyway (the image slot); one thread does it for every item.
constexpr int poolThreads = 1;
// How long the application's end waits for a job under way: cancelled jobs end within moments, and
// a job stuck on a dead file system must not keep the program from ending.
constexpr int shutdownWaitMs = 5000;

// Made once and never destroyed, so no job can outlive it; the application's end gives the jobs a
// moment to finish.
QThreadPool& picturePool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(poolThreads);
        qAddPostRoutine([] { PictureWorker::waitForIdle(shutdownWaitMs); });
        return made;
    }();
    return *pool;
}

}

// What the job and its owner share. The receiver is only posted to under the lock, so an owner that
// detaches it under the same lock can be destroyed right after.
struct PictureWorker::Shared {
    PictureJob job;
    CancelEvent cancel;
    std::mutex lock;
    QObject* receiver;
    qintptr ticket;
    bool finished = false;
    bool taken = false;

    void run()
    {
        {
            ImageSlotHold slot;
            if (!slot.acquire(cancel))
                return;
            job.run(cancel.flag());
        }
        if (job.cancelled)
            return;
        {
            std::lock_guard hold(lock);
            if (receiver) {
                finished = true;
                ControlNotice::post(receiver, ControlNotice::ImageDoneNotice, ticket);
                return;
            }
        }
        job.discard(); // cancelled after its last look
    }
};

PictureWorker::PictureWorker(const PictureJob& job, QObject* receiver, qintptr ticket)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->job = job;
    m_shared->receiver = receiver;
    m_shared->ticket = ticket;
}

PictureWorker::~PictureWorker() { cancel(); }

void PictureWorker::start()
{
    picturePool().start([shared = m_shared] { shared->run(); });
}

void PictureWorker::cancel()
{
    bool unclaimed = false;
    {
        std::lock_guard hold(m_shared->lock);
        m_shared->receiver = nullptr;
        unclaimed = m_shared->finished && !m_shared->taken;
        m_shared->taken = true;
    }
    m_shared->cancel.set();
    // The job has ended: its files are this thread's to remove.
    if (unclaimed)
        m_shared->job.discard();
}

const PictureJob& PictureWorker::take()
{
    std::lock_guard hold(m_shared->lock);
    m_shared->taken = true;
    return m_shared->job;
}

bool PictureWorker::waitForIdle(int milliseconds) { return picturePool().waitForDone(milliseconds); }
