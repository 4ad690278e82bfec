/*
 * Runs queued tasks on a fixed set of threads behind one shared instance. enqueue counts a task
 * and puts it at the back of the queue, workerLoop takes it from the front and uncounts it once it
 * has run, and waitForIdle sleeps until the count is down or the pool stops. The workers and the
 * waiters share one mutex and one condition variable.
 */
#include "gx/sinew/skeleton_worker_pool.h"

#include "gx/director/director.h"

#include <new>
#include <utility>

namespace {
SkeletonWorkerPool* s_sharedThreadPool = nullptr;
} // namespace

SkeletonWorkerPool* SkeletonWorkerPool::getInstance()
{
    if (!s_sharedThreadPool) {
        s_sharedThreadPool = new (std::nothrow) SkeletonWorkerPool();
        // The director starts the pool again after a restart and stops it when it goes.
        gx::Director::setWorkerPoolHooks([] { getInstance(); }, &destroyInstance);
    }
    return s_sharedThreadPool;
}

void SkeletonWorkerPool::destroyInstance()
{
    delete s_sharedThreadPool;
    s_sharedThreadPool = nullptr;
}

SkeletonWorkerPool::SkeletonWorkerPool()
{
    // The threads start in the body, when the mutex, condition and stop flag that workerLoop uses
    // are already constructed.
    m_workers.reserve(kWorkerCount);
    for (int i = 0; i < kWorkerCount; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
}

SkeletonWorkerPool::~SkeletonWorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so a worker cannot test the old value and then sleep through the
        // wake-up below.
        m_stop = true;
        m_tasks.clear();
    }
    m_pending = 0;
    m_condition.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void SkeletonWorkerPool::enqueue(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return;
        // Counted before a worker can take the task, so its decrement never comes before this
        // increment.
        ++m_pending;
        m_tasks.push_back(std::move(task));
    }
    m_condition.notify_one();
}

int SkeletonWorkerPool::waitForIdle()
{
    const int pending = m_pending.load();
    if (pending == 0)
        return 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The test is <= 0 because the destructor zeroes the count: a task still running then takes it
    // to -1.
    m_condition.wait(lock, [this] { return m_pending.load() <= 0 || m_stop; });
    m_pending = 0;
    return pending;
}

void SkeletonWorkerPool::workerLoop()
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
        // Run without the mutex, so the other workers can take tasks meanwhile.
        task();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_pending;
        }
        m_condition.notify_all();
    }
}
