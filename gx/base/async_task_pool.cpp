#include "gx/base/async_task_pool.h"

#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <utility>

namespace gx {
namespace detail {

// One request: the task and its completion travel together, so they can never be paired wrongly.
struct QueuedTask
{
    AsyncTaskPool::Task task;
    AsyncTaskPool::TaskCallback callback;
    void* callbackParam = nullptr;
    // Retained on the enqueueing (main) thread when there is a callback, null otherwise. Reference counts are
    // not atomic, so the reference is handed back on the main thread, never by the worker.
    Scheduler* scheduler = nullptr;
    // Queued off the main thread with a callback: no scheduler could be taken there, so the completion goes to the
    // one the main thread updates when the task ends.
    bool toMainThread = false;
};

// Thread handoff of one queue. enqueue (any thread) appends under `mutex` and wakes the worker. The worker pops
// the front record under `mutex`, runs the task unlocked, then posts the completion to the record's scheduler;
// the scheduler's own queue mutex carries it to the main thread, where it runs during Scheduler::update and then
// gives up the record's scheduler reference (through the autorelease pool, so a scheduler the director has
// replaced meanwhile is not freed inside its own update). A record queued off the main thread holds no scheduler:
// its completion goes through detail::postToMainThread. No queue lock is held while a task runs or a post is made.
struct ThreadTasks
{
    ThreadTasks();
    // Sets stop and joins; the caller has already taken out the waiting records.
    ~ThreadTasks();

    void run();

    std::thread worker;
    std::deque<QueuedTask> tasks;
    std::mutex mutex;
    std::condition_variable condition;
    bool stop = false;
};

} // namespace detail

namespace {

using detail::QueuedTask;
using detail::ThreadTasks;

std::mutex s_instanceMutex;
AsyncTaskPool* s_instance = nullptr;

// Gives back the scheduler references of records that will never run. Called on the main thread.
void releaseDropped(std::deque<QueuedTask>& dropped)
{
    for (QueuedTask& record : dropped) {
        if (record.scheduler)
            record.scheduler->release();
    }
    dropped.clear();
}

void postCompletion(QueuedTask& record)
{
    Scheduler* scheduler = record.scheduler;
    void* param = record.callbackParam;
    // The callback's captures are destroyed on the main thread, after it has run, not by the worker's copies.
    auto holder = std::make_shared<AsyncTaskPool::TaskCallback>(std::move(record.callback));
    record.scheduler = nullptr;
    detail::performHoldingReference(scheduler, [holder, param]() {
        AsyncTaskPool::TaskCallback callback = std::move(*holder);
        callback(param);
    });
}

void postCompletionToMainThread(QueuedTask& record)
{
    void* param = record.callbackParam;
    auto holder = std::make_shared<AsyncTaskPool::TaskCallback>(std::move(record.callback));
    const bool posted = detail::postToMainThread([holder, param]() {
        AsyncTaskPool::TaskCallback callback = std::move(*holder);
        callback(param);
    });
    if (!posted)
        log("AsyncTaskPool: no main-thread scheduler; a completion is dropped");
}

} // namespace

namespace detail {

ThreadTasks::ThreadTasks()
{
    // Started here, after the mutex and condition exist. A thread that cannot start ends the process.
    worker = std::thread([this] { run(); });
}

ThreadTasks::~ThreadTasks()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    condition.notify_all();
    if (worker.joinable())
        worker.join();
}

void ThreadTasks::run()
{
    for (;;) {
        QueuedTask record;
        {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait(lock, [this] { return stop || !tasks.empty(); });
            if (tasks.empty())
                return;
            record = std::move(tasks.front());
            tasks.pop_front();
        }
        if (record.task)
            record.task();
        // The task's captures go here, on the worker, before the completion is handed over.
        record.task = nullptr;
        if (record.scheduler)
            postCompletion(record);
        else if (record.toMainThread)
            postCompletionToMainThread(record);
    }
}

} // namespace detail

AsyncTaskPool* AsyncTaskPool::getInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (!s_instance)
        s_instance = new AsyncTaskPool();
    return s_instance;
}

void AsyncTaskPool::destroyInstance()
{
    AsyncTaskPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_instanceMutex);
        pool = s_instance;
        s_instance = nullptr;
    }
    // Joined outside the lock: a running task that asks for the pool gets a new one instead of a deadlock.
    delete pool;
}

AsyncTaskPool::AsyncTaskPool()
{
    for (auto& queue : m_threadTasks)
        queue = std::make_unique<ThreadTasks>();
}

AsyncTaskPool::~AsyncTaskPool()
{
    // Scripts holding this pool (the shared one after destroyInstance) must not reach it.
    ScriptEngineManager::removePlainObject(this, typeid(AsyncTaskPool).name());
    // Every queue stops before any is joined, so no waiting task starts while another type's last task finishes.
    std::deque<QueuedTask> dropped;
    for (auto& queue : m_threadTasks) {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->stop = true;
        for (QueuedTask& record : queue->tasks)
            dropped.push_back(std::move(record));
        queue->tasks.clear();
    }
    for (auto& queue : m_threadTasks)
        queue->condition.notify_all();
    // What the dropped tasks hold goes now, not after the running tasks have finished.
    releaseDropped(dropped);
    for (int32_t type = kTaskTypeCount - 1; type >= 0; --type)
        m_threadTasks[type].reset();
}

ThreadTasks* AsyncTaskPool::queueFor(TaskType type) const
{
    const auto index = static_cast<int32_t>(type);
    if (index < 0 || index >= kTaskTypeCount)
        return nullptr;
    return m_threadTasks[index].get();
}

void AsyncTaskPool::enqueue(TaskType type, TaskCallback callback, void* callbackParam, Task task)
{
    // Off the main thread neither the main thread's scheduler may be read nor a reference taken on it.
    if (callback && !detail::isMainThread()) {
        enqueueRecord(type, std::move(callback), callbackParam, std::move(task), nullptr);
        return;
    }
    // Read here, on the main thread: a script may install another scheduler before the task ends; the completion
    // goes to the one current now.
    Scheduler* scheduler = callback ? detail::mainThreadScheduler() : nullptr;
    enqueue(type, std::move(callback), callbackParam, std::move(task), scheduler);
}

void AsyncTaskPool::enqueue(TaskType type, TaskCallback callback, void* callbackParam, Task task,
                            Scheduler* scheduler)
{
    if (callback && !scheduler) {
        log("AsyncTaskPool::enqueue: no scheduler to post to; the task runs without its completion");
        callback = nullptr;
    }
    enqueueRecord(type, std::move(callback), callbackParam, std::move(task), scheduler);
}

void AsyncTaskPool::enqueueRecord(TaskType type, TaskCallback callback, void* callbackParam, Task task,
                                  Scheduler* scheduler)
{
    ThreadTasks* queue = queueFor(type);
    if (!queue) {
        log("AsyncTaskPool::enqueue: unknown task type %d", static_cast<int>(type));
        return;
    }

    QueuedTask record;
    record.task = std::move(task);
    record.callback = std::move(callback);
    record.callbackParam = callbackParam;
    if (record.callback && scheduler) {
        record.scheduler = scheduler;
        scheduler->retain();
    } else if (record.callback) {
        record.toMainThread = true;
    }

    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (!queue->stop) {
            queue->tasks.push_back(std::move(record));
            queued = true;
        }
    }
    if (!queued) {
        // The queue is stopping: the request is dropped without a report.
        if (record.scheduler)
            record.scheduler->release();
        return;
    }
    queue->condition.notify_one();
}

void AsyncTaskPool::stopTasks(TaskType type)
{
    ThreadTasks* queue = queueFor(type);
    if (!queue)
        return;
    std::deque<QueuedTask> dropped;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        dropped.swap(queue->tasks);
    }
    releaseDropped(dropped);
}

} // namespace gx
