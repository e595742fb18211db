/*
 * Runs one body on its own std::thread and keeps its life in flags under one mutex. Each change a
 * waiter watches, a stop request or the end, is followed by notify_all on the one condition
 * variable, and each wait re-checks its own flag.
 */
#include "core/workerthread.h"

#include <QtGlobal>

#include <chrono>
#include <exception>
#include <utility>

WorkerThread::~WorkerThread() { stop(); }

bool WorkerThread::start(Body body)
{
    if (!body)
        return false;
    std::lock_guard lock(m_mutex);
    // The flag is set under the lock before the thread exists, so calls that race here start at
    // most one thread.
    if (m_started)
        return false;
    m_started = true;
    m_thread = std::thread([this, body = std::move(body)] { run(body); });
    return true;
}

bool WorkerThread::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

bool WorkerThread::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_started && !m_ended;
}

void WorkerThread::requestStop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_changed.notify_all();
}

bool WorkerThread::stopRequested() const
{
    std::lock_guard lock(m_mutex);
    return m_stopRequested;
}

bool WorkerThread::waitForStop(int milliseconds)
{
    std::unique_lock lock(m_mutex);
    // A stop requested before the call gives true at once; a timeout gives false.
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopRequested; });
}

bool WorkerThread::hasEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool WorkerThread::waitEnded(int milliseconds)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_ended; });
}

void WorkerThread::stop()
{
    requestStop();
    // m_thread is only assigned in start(), which precedes any stop() by its owner.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void WorkerThread::run(const Body& body)
{
    try {
        // An exception escaping a std::thread function would call std::terminate, so every kind is
        // caught here.
        body();
    } catch (const std::exception& error) {
        qWarning("A worker thread ended by an exception: %s", error.what());
    } catch (...) {
        qWarning("A worker thread ended by an exception");
    }
    std::function<void()> notice;
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        // The notice is taken out so it runs at most once, and it is called only after the lock is
        // released and the waiters are woken.
        notice = std::exchange(m_endNotice, {});
    }
    m_changed.notify_all();
    if (notice)
        notice();
}

void WorkerThread::whenEnded(std::function<void()> notice)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_ended) {
            m_endNotice = std::move(notice);
            return;
        }
    }
    if (notice)
        notice();
}
