/*
 * Runs queued tasks on a fixed set of worker threads. A task is counted as pending and queued
 * under one lock; a worker takes it from the front, runs it and lowers the count, which
 * waitForIdle watches. Workers and idle waiters sleep on the same condition variable.
 */
#include "gx/editor-support/sinew/qx_thread_pool.h"

#include <new>
#include <utility>

namespace {
QXThreadPool* s_sharedThreadPool = nullptr;
} // namespace

QXThreadPool* QXThreadPool::getInstance()
{
    if (!s_sharedThreadPool)
        s_sharedThreadPool = new (std::nothrow) QXThreadPool();
    return s_sharedThreadPool;
}

void QXThreadPool::destroyInstance()
{
    delete s_sharedThreadPool;
    s_sharedThreadPool = nullptr;
}

QXThreadPool::QXThreadPool()
{
    m_workers.reserve(kWorkerCount);
    for (int i = 0; i < kWorkerCount; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
}

QXThreadPool::~QXThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_tasks.clear();
    }
    // A task still running lowers the count after this reset, so it can fall below zero;
    // waitForIdle therefore tests for <= 0.
    m_pending = 0;
    m_condition.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void QXThreadPool::enqueue(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return;
        ++m_pending;
        m_tasks.push_back(std::move(task));
    }
    m_condition.notify_one();
}

int QXThreadPool::waitForIdle()
{
    // The result is the count seen on entry; tasks queued during the wait are not added to it.
    const int pending = m_pending.load();
    if (pending == 0)
        return 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait(lock, [this] { return m_pending.load() <= 0 || m_stop; });
    m_pending = 0;
    return pending;
}

void QXThreadPool::workerLoop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_condition.wait(lock, [this] { return !m_tasks.empty() || m_stop; });
            // Stopping ends the worker even with tasks left: deletion drops them.
            if (m_stop)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs without the lock, so other workers can fetch tasks meanwhile and the task itself
        // can call enqueue.
        task();
        {
            // Lowering the count under the mutex keeps a waiter from testing it and then missing
            // the notification.
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_pending;
        }
        m_condition.notify_all();
    }
}
