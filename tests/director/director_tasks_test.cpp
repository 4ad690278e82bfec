// The director is the task pool's main scheduler: completions that name no scheduler go to the director's.
#include "gx/director/director.h"

#include "gx/base/async_task_pool.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace gx {
namespace {

TEST(DirectorTasks, CompletionGoesToTheDirectorsSchedulerAtTheEnqueue)
{
    Director* director = Director::getInstance();
    ASSERT_NE(nullptr, director);
    Scheduler* original = director->getScheduler();
    original->retain();
    auto* atEnqueue = new Scheduler();
    director->setScheduler(atEnqueue);

    AsyncTaskPool pool;
    int completions = 0;
    pool.enqueue(AsyncTaskPool::TaskType::FILE_IO, [&completions](void*) { ++completions; }, nullptr, [] {});
    // Swapped before the completion runs: it still goes to the scheduler current at the enqueue.
    director->setScheduler(original);

    // One worker per type: once a later task of the type runs, the first completion has been posted.
    std::promise<void> drained;
    pool.enqueue(AsyncTaskPool::TaskType::FILE_IO, nullptr, nullptr, [&drained] { drained.set_value(); });
    ASSERT_EQ(std::future_status::ready, drained.get_future().wait_for(std::chrono::seconds(30)));

    original->update(0.0f);
    EXPECT_EQ(0, completions);
    atEnqueue->update(0.0f);
    EXPECT_EQ(1, completions);

    PoolManager::getInstance()->getCurrentPool()->clear();
    atEnqueue->release();
    original->release();
}

} // namespace
} // namespace gx
