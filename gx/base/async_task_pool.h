#pragma once
// gx::AsyncTaskPool: five task queues with one worker thread each; completions come back on the main thread.

#include <cstdint>
#include <functional>
#include <memory>

namespace gx {

class Scheduler;

namespace detail {
struct ThreadTasks;
} // namespace detail

/** Runs slow work off the main thread: tasks of one type run one at a time in order, types run in parallel. */
class AsyncTaskPool
{
public:
    /** The task queues; each has its own worker. */
    enum class TaskType : int32_t
    {
        FILE_IO = 0,
        SPARE_1 = 1,
        UPDATE = 2,
        SOCKET_SELECT = 3,
        SPARE_4 = 4,
    };

    /** Number of task types (and worker threads). */
    static constexpr int32_t kTaskTypeCount = 5;

    /** Completion called on the main thread with the parameter given at enqueue. */
    using TaskCallback = std::function<void(void*)>;
    /** Work run on the worker of its type. */
    using Task = std::function<void()>;

    /** The process-wide pool, created with its five workers on first use. */
    static AsyncTaskPool* getInstance();
    /** Stops and joins every worker of the process-wide pool and frees it; the next getInstance makes a new one. */
    static void destroyInstance();

    /** A separate pool with five workers of its own. */
    AsyncTaskPool();
    /** Drops waiting tasks, lets running ones finish, and joins every worker. */
    ~AsyncTaskPool();

    /** Queues the task, from any thread. On the main thread a non-empty callback is later posted to the main
     *  thread's scheduler (detail::setMainThreadScheduler) as it is at this call, retained; from another thread, to
     *  the one named when the task ends. */
    void enqueue(TaskType type, TaskCallback callback, void* callbackParam, Task task);
    // This one retains the scheduler for a non-empty callback, so with one it is called on the main thread.
    /** Queues the task; a non-empty callback is later posted to the given scheduler, kept alive until then. */
    void enqueue(TaskType type, TaskCallback callback, void* callbackParam, Task task, Scheduler* scheduler);
    /** Drops the type's tasks that have not started (main thread); a running task finishes and still completes. */
    void stopTasks(TaskType type);

private:
    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

    detail::ThreadTasks* queueFor(TaskType type) const;
    // Queues a record; with a callback and no scheduler the completion goes to the main thread's at the end.
    void enqueueRecord(TaskType type, TaskCallback callback, void* callbackParam, Task task, Scheduler* scheduler);

    std::unique_ptr<detail::ThreadTasks> m_threadTasks[kTaskTypeCount];
};

} // namespace gx
