/*
 * Runs the task pool on real threads and makes the outcome independent of timing by using latches,
 * gates and drain tasks instead of sleeps. Tasks write to a locked log from the workers, while
 * completions append to a plain vector when the test thread updates a scheduler. The usual path is
 * to enqueue, drain the type so that earlier completions are posted, update the scheduler and then
 * compare both records. The scheduler's reference count serves as a second record, since a pending
 * completion holds one reference to it.
 */
#include "gx/base/async_task_pool.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

using TaskType = AsyncTaskPool::TaskType;

// Only a guard against a hang turning into a stuck run; no result depends on it.
constexpr auto kDeadlockGuard = std::chrono::seconds(30);

// A count that threads raise and the test waits on.
class Latch
{
public:
    // Notifies under the lock: the waiter may destroy the latch as soon as it can take the lock.
    void arrive()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_condition.notify_all();
    }
    // Returns false only when the guard time runs out first. The predicate is tested before
    // sleeping, so arrivals that came before this call count too.
    bool waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, kDeadlockGuard, [&] { return m_count >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_count = 0;
};

// Holds tasks until the test opens it.
class Gate
{
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The result is dropped on purpose of the guard: after a timeout the task simply carries
        // on, so a worker can still be joined.
        m_condition.wait_for(lock, kDeadlockGuard, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    // Nothing sets this back to false, so a task that reaches wait() after open() passes straight
    // through.
    bool m_open = false;
};

// What the tasks did, written from worker threads.
class TaskLog
{
public:
    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Both vectors grow under the same lock, so index i names one task in entries() and its
        // worker in threads().
        m_entries.push_back(entry);
        m_threads.push_back(std::this_thread::get_id());
    }
    // Hands out a copy taken under the lock, because a worker may still be adding entries while
    // the test compares.
    std::vector<std::string> entries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
    std::vector<std::thread::id> m_threads;
};

// Completions seen by the main thread: the parameter they got and where they ran.
struct Completion
{
    std::string name;
    // Compared by address only, to show which enqueue call a completion belongs to.
    void* param;
    std::thread::id thread;
};

// Reports its own destruction through a flag of the test, which can be read after the object is
// gone. The flag has to outlive the scheduler.
class WatchedScheduler : public Scheduler
{
public:
    explicit WatchedScheduler(bool* destroyed) : m_destroyed(destroyed) {}
    ~WatchedScheduler() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

class AsyncTaskPoolTest : public ::testing::Test
{
protected:
    // The order matters: the update runs pending completions, the clear drops references that were
    // handed to the autorelease pool, and only then does the count say anything. The 1 that
    // remains is the fixture's own reference from new, released last.
    void TearDown() override
    {
        // Run what is left and give back the completions' scheduler references.
        m_scheduler->update(0.0f);
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(1u, m_scheduler->getReferenceCount()) << "every reference taken for a completion is given back";
        m_scheduler->release();
    }

    // The name is captured by value because the task runs after this call has returned. The
    // captured fixture must outlive the task, which holds because each test ends its pool before
    // TearDown.
    AsyncTaskPool::Task logTask(const std::string& name)
    {
        return [this, name] { m_tasks.add(name); };
    }
    // Appends without a lock, which is valid only because completions run inside update() on the
    // test thread and not on a worker.
    AsyncTaskPool::TaskCallback recordCompletion(const std::string& name)
    {
        return [this, name](void* param) { m_completions.push_back({name, param, std::this_thread::get_id()}); };
    }
    std::vector<std::string> completionNames() const
    {
        std::vector<std::string> names;
        for (const Completion& completion : m_completions)
            names.push_back(completion.name);
        return names;
    }
    // Queued behind everything of that type, this runs only once the earlier completions are posted.
    void drain(AsyncTaskPool& pool, TaskType type)
    {
        Latch reached;
        // Passes no callback, so draining adds nothing to m_completions. The latch is captured by
        // reference and stays alive because the function waits for the arrival.
        pool.enqueue(type, nullptr, nullptr, [&reached] { reached.arrive(); }, m_scheduler);
        ASSERT_TRUE(reached.waitFor(1));
    }

    // Starts with one reference, owned by the fixture. Tests pass this scheduler explicitly, so
    // they don't depend on the main-thread one.
    Scheduler* m_scheduler = new Scheduler();
    TaskLog m_tasks;
    std::vector<Completion> m_completions;
};

TEST_F(AsyncTaskPoolTest, RunsEachTypeInOrderAndCompletesOnTheMainThreadAtUpdate)
{
    AsyncTaskPool pool;
    // Three distinct addresses let the test tell whose parameter arrived. The second belongs to
    // the task without a callback, so it should not show up.
    int params[3] = {};
    pool.enqueue(TaskType::FILE_IO, recordCompletion("A"), &params[0], logTask("A"), m_scheduler);
    pool.enqueue(TaskType::FILE_IO, nullptr, &params[1], logTask("B"), m_scheduler);
    pool.enqueue(TaskType::FILE_IO, recordCompletion("C"), &params[2], logTask("C"), m_scheduler);
    // Without this wait the log could still be incomplete, and the update below could come before
    // C's completion is posted.
    drain(pool, TaskType::FILE_IO);

    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), m_tasks.entries());
    const std::vector<std::thread::id> threads = m_tasks.threads();
    ASSERT_EQ(3u, threads.size());
    EXPECT_NE(std::this_thread::get_id(), threads[0]);
    EXPECT_EQ(threads[0], threads[1]) << "one worker per type";
    EXPECT_EQ(threads[0], threads[2]);
    EXPECT_TRUE(m_completions.empty()) << "completions wait for the scheduler's update";

    m_scheduler->update(0.0f);
    // An ASSERT, since the next lines index the first two completions.
    ASSERT_EQ((std::vector<std::string>{"A", "C"}), completionNames()) << "an empty callback posts nothing";
    EXPECT_EQ(&params[0], m_completions[0].param);
    EXPECT_EQ(&params[2], m_completions[1].param);
    for (const Completion& completion : m_completions)
        EXPECT_EQ(std::this_thread::get_id(), completion.thread);

    m_scheduler->update(0.0f);
    EXPECT_EQ(2u, m_completions.size()) << "each completion runs once";
}

TEST_F(AsyncTaskPoolTest, LongTaskOfOneTypeDoesNotDelayAnother)
{
    AsyncTaskPool pool;
    // Declared after the pool and therefore destroyed before it. The final drain makes sure that
    // the blocked task has left the gate by then.
    Gate selectGate;
    pool.enqueue(TaskType::SOCKET_SELECT, recordCompletion("select"), nullptr,
                 [&] {
                     selectGate.wait();
                     m_tasks.add("select");
                 },
                 m_scheduler);
    pool.enqueue(TaskType::FILE_IO, recordCompletion("file"), nullptr, logTask("file"), m_scheduler);
    // Returns while the select task is still held at its gate. If both types shared a worker, this
    // drain would wait until the guard time ran out.
    drain(pool, TaskType::FILE_IO);

    m_scheduler->update(0.0f);
    EXPECT_EQ(std::vector<std::string>{"file"}, m_tasks.entries());
    EXPECT_EQ(std::vector<std::string>{"file"}, completionNames());

    selectGate.open();
    // Waits until the released task has logged and its completion is posted, so that the following
    // update finds it.
    drain(pool, TaskType::SOCKET_SELECT);
    m_scheduler->update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"file", "select"}), completionNames());
}

TEST_F(AsyncTaskPoolTest, StopTasksDropsWaitingTasksButFinishesTheRunningOne)
{
    AsyncTaskPool pool;
    Gate gate;
    Latch started;
    pool.enqueue(TaskType::UPDATE, recordCompletion("running"), nullptr,
                 [&] {
                     started.arrive();
                     gate.wait();
                     m_tasks.add("running");
                 },
                 m_scheduler);
    pool.enqueue(TaskType::UPDATE, recordCompletion("waiting 1"), nullptr, logTask("waiting 1"), m_scheduler);
    pool.enqueue(TaskType::UPDATE, recordCompletion("waiting 2"), nullptr, logTask("waiting 2"), m_scheduler);
    // The first task must be running before stopTasks is called, or it would be dropped as a
    // waiting one.
    ASSERT_TRUE(started.waitFor(1));

    pool.stopTasks(TaskType::UPDATE);
    // Three queued completions and the fixture make 4 references. Dropping two leaves the
    // fixture's and the running task's, before any update or pool clear.
    EXPECT_EQ(2u, m_scheduler->getReferenceCount()) << "dropped completions give their references back at once";
    gate.open();
    // Stopping a type empties its queue but doesn't close it: a later task on the same type still
    // runs and completes.
    pool.enqueue(TaskType::UPDATE, recordCompletion("next"), nullptr, logTask("next"), m_scheduler);
    drain(pool, TaskType::UPDATE);

    m_scheduler->update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"running", "next"}), m_tasks.entries());
    EXPECT_EQ((std::vector<std::string>{"running", "next"}), completionNames());
}

TEST_F(AsyncTaskPoolTest, DestroyInstanceDropsWaitingTasksAndJoinsEveryWorker)
{
    constexpr int kTypes = AsyncTaskPool::kTaskTypeCount;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    ASSERT_EQ(pool, AsyncTaskPool::getInstance());

    Gate gate;
    Latch started;
    // Atomic because the workers write these flags. They are read only after destroyInstance() has
    // returned.
    std::array<std::atomic<bool>, kTypes> finished{};
    // The running tasks may finish only once the waiting ones are dropped: the last copy of this opens the gate.
    auto dropped = std::shared_ptr<void>(nullptr, [&gate](void*) { gate.open(); });
    // Occupies each worker with a task held at the gate and queues a second one behind it, which
    // carries a copy of the gate opener.
    for (int type = 0; type < kTypes; ++type) {
        const std::string name = "running " + std::to_string(type);
        pool->enqueue(static_cast<TaskType>(type), recordCompletion(name), nullptr,
                      [&, type] {
                          started.arrive();
                          gate.wait();
                          finished[type] = true;
                      },
                      m_scheduler);
        pool->enqueue(static_cast<TaskType>(type), recordCompletion("waiting"), nullptr,
                      [this, dropped] { m_tasks.add("waiting"); }, m_scheduler);
    }
    // Gives up the test's own copy, so the waiting tasks hold the last ones. A shared_ptr with a
    // custom deleter calls it even for a null pointer, which is what opens the gate.
    dropped.reset();
    // All five first tasks have to be running, since one still queued would be dropped with the
    // waiting ones.
    ASSERT_TRUE(started.waitFor(kTypes));

    // This must drop the queues before it joins: dropping frees the gate opener, the running tasks
    // then finish, and the joins can return. Joining first would stall until the guard time.
    AsyncTaskPool::destroyInstance();
    for (int type = 0; type < kTypes; ++type)
        EXPECT_TRUE(finished[type]) << "type " << type << " was joined";
    EXPECT_TRUE(m_tasks.entries().empty()) << "waiting tasks never run";

    // The completions were posted to the scheduler, so they still run although the pool is gone.
    m_scheduler->update(0.0f);
    std::vector<std::string> names = completionNames();
    // Five independent workers post in no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"running 0", "running 1", "running 2", "running 3", "running 4"}), names);

    // A new pool with new workers.
    AsyncTaskPool* next = AsyncTaskPool::getInstance();
    next->enqueue(TaskType::SPARE_4, recordCompletion("after"), nullptr, logTask("after"), m_scheduler);
    drain(*next, TaskType::SPARE_4);
    AsyncTaskPool::destroyInstance();
    // Only this entry is logged, because the earlier running tasks set flags instead of writing to
    // the log.
    EXPECT_EQ(std::vector<std::string>{"after"}, m_tasks.entries());
}

TEST_F(AsyncTaskPoolTest, CompletionGoesToTheMainSchedulerOfTheEnqueueEvenAfterItIsSwapped)
{
    bool firstDestroyed = false;
    auto* first = new WatchedScheduler(&firstDestroyed);
    detail::setMainThreadScheduler(first);

    AsyncTaskPool pool;
    Gate gate;
    int param = 0;
    // No scheduler is passed, so the one installed at this moment is taken and has to be
    // remembered with the task.
    pool.enqueue(TaskType::FILE_IO, recordCompletion("done"), &param, [&gate] { gate.wait(); });

    // A script installs another scheduler while the task runs; its owner lets go of the first.
    auto* second = new Scheduler();
    detail::setMainThreadScheduler(second);
    // From here on the pointer stays valid only through the pending completion's reference.
    first->release();
    EXPECT_FALSE(firstDestroyed) << "the pending completion keeps its scheduler alive";

    gate.open();
    drain(pool, TaskType::FILE_IO);
    // The new scheduler is updated first to show that the completion didn't move to it.
    second->update(0.0f);
    EXPECT_TRUE(m_completions.empty());
    first->update(0.0f);
    ASSERT_EQ(std::vector<std::string>{"done"}, completionNames());
    EXPECT_EQ(&param, m_completions[0].param);

    // The completion's reference is given back through the autorelease pool, so the destructor is
    // checked only after this clear.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(firstDestroyed) << "the completion's reference was the last one";

    // Without a main-thread scheduler the task still runs; its completion has nowhere to go.
    detail::setMainThreadScheduler(nullptr);
    pool.enqueue(TaskType::FILE_IO, recordCompletion("unsourced"), nullptr, logTask("unsourced"));
    // Still works without a main-thread scheduler, because drain() names the fixture's one
    // explicitly.
    drain(pool, TaskType::FILE_IO);
    second->update(0.0f);
    EXPECT_EQ(std::vector<std::string>{"done"}, completionNames());
    EXPECT_EQ(std::vector<std::string>{"unsourced"}, m_tasks.entries());
    second->release();
}

TEST_F(AsyncTaskPoolTest, BadRequestsGetSafeResults)
{
    AsyncTaskPool pool;
    bool unknownRan = false;
    // Valid types run from 0 to 4, so these are the value just below, the first one above and one
    // far outside.
    for (const int type : {-1, 5, 1000}) {
        pool.enqueue(static_cast<TaskType>(type), recordCompletion("unknown"), nullptr,
                     [&unknownRan] { unknownRan = true; }, m_scheduler);
        pool.stopTasks(static_cast<TaskType>(type));
    }
    // A refused request leaves no reference behind, so only the fixture's remains.
    EXPECT_EQ(1u, m_scheduler->getReferenceCount());

    // No task: the completion still comes. No scheduler: the task runs, the completion has nowhere to go.
    pool.enqueue(TaskType::SPARE_1, recordCompletion("no task"), nullptr, nullptr, m_scheduler);
    pool.enqueue(TaskType::SPARE_1, recordCompletion("no scheduler"), nullptr, logTask("no scheduler"), nullptr);
    drain(pool, TaskType::SPARE_1);
    m_scheduler->update(0.0f);

    EXPECT_FALSE(unknownRan);
    EXPECT_EQ(std::vector<std::string>{"no scheduler"}, m_tasks.entries());
    EXPECT_EQ(std::vector<std::string>{"no task"}, completionNames());
}

} // namespace
} // namespace gx
