#include "bus/backgroundtasks.h"

#include <algorithm>

BackgroundTasks::BackgroundTasks(QObject* parent)
    : QObject(parent)
{
}

BackgroundTasks::~BackgroundTasks()
{
    // Joins every worker; the results they posted go with this object.
    m_workers.clear();
}

void BackgroundTasks::run(Work work, Done done)
{
    WorkerThread* worker = m_workers.emplace_back(std::make_unique<WorkerThread>()).get();
    worker->start([this, worker, work = std::move(work), done = std::move(done)] {
        work();
        QMetaObject::invokeMethod(
            this, [this, worker, done] { finish(worker, done); }, Qt::QueuedConnection);
    });
}

void BackgroundTasks::finish(const WorkerThread* worker, const Done& done)
{
    // The worker's body has returned: destroying it joins at once.
    m_workers.remove_if([worker](const std::unique_ptr<WorkerThread>& kept) { return kept.get() == worker; });
    done();
}
