#pragma once
// SkeletonWorkerPool: the four worker threads that prepare skeleton drawing off the main thread.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/**
 * A fixed pool of four workers taking tasks in order from one queue. The director makes it in its init and deletes
 * it in its reset; deleting drops the queued tasks, wakes the workers and joins them.
 */
class SkeletonWorkerPool
{
public:
    /** The pool, created with its four threads on first use. */
    static SkeletonWorkerPool* getInstance();
    /** Deletes the pool (if any) and clears the pointer; the next getInstance starts a new one. */
    static void destroyInstance();

    ~SkeletonWorkerPool();

    /** Queues a task for the next free worker; tasks queued after deletion began are dropped. */
    void enqueue(std::function<void()> task);
    /** Blocks until every queued task has finished; returns the number pending on entry. */
    int waitForIdle();

private:
    static constexpr int kWorkerCount = 4;

    SkeletonWorkerPool();
    void workerLoop();

    SkeletonWorkerPool(const SkeletonWorkerPool&) = delete;
    SkeletonWorkerPool& operator=(const SkeletonWorkerPool&) = delete;

    std::vector<std::thread> m_workers;
    // The queue, the stop flag and waits on the condition go under the mutex; pending counts tasks not yet finished.
    std::deque<std::function<void()>> m_tasks;
    std::atomic<int> m_pending{0};
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stop = false;
};
