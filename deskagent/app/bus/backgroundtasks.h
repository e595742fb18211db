#pragma once

// Lives on the thread that makes it (the main thread), which receives every result. Owns one
// WorkerThread per task until the task's result is handed back; destruction waits for the tasks
// still running and drops their results.
#include "core/workerthread.h"

#include <QObject>

#include <functional>
#include <list>
#include <memory>

// Blocking work, such as a web-service call, away from the main thread: each task runs on a thread
// of its own, and its `done` runs on the owner's thread once that thread has been joined and freed,
// so a finished task keeps no thread.
class BackgroundTasks : public QObject {
    Q_OBJECT

public:
    using Work = std::function<void()>;
    using Done = std::function<void()>;

    explicit BackgroundTasks(QObject* parent = nullptr);
    ~BackgroundTasks() override;

    // Runs `work` on a new thread, then `done` here.
    void run(Work work, Done done);
    int runningCount() const { return int(m_workers.size()); }

private:
    void finish(const WorkerThread* worker, const Done& done);

    std::list<std::unique_ptr<WorkerThread>> m_workers;
};
