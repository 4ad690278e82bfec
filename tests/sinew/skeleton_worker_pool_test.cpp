#include "gx/sinew/skeleton_worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

TEST(SinewWorkerPool, WaitForIdleReturnsWhatWasPendingAndWaitsForIt)
{
    SkeletonWorkerPool* pool = SkeletonWorkerPool::getInstance();
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(0, pool->waitForIdle());

    // The tasks cannot finish before the gate opens, so all six are pending when the wait begins.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> finished{0};
    for (int i = 0; i < 6; ++i) {
        pool->enqueue([opened, &finished] {
            opened.wait();
            ++finished;
        });
    }
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.set_value();
    });
    EXPECT_EQ(6, pool->waitForIdle());
    EXPECT_EQ(6, finished.load());
    EXPECT_EQ(0, pool->waitForIdle());
    opener.join();
    SkeletonWorkerPool::destroyInstance();
}

TEST(SinewWorkerPool, TasksQueuedWhileStoppingNeverRun)
{
    SkeletonWorkerPool* pool = SkeletonWorkerPool::getInstance();
    std::promise<void> started;
    std::atomic<bool> lateRan{false};
    // The running task queues another one once deletion has begun.
    pool->enqueue([pool, &started, &lateRan] {
        started.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pool->enqueue([&lateRan] { lateRan = true; });
    });
    started.get_future().wait();
    SkeletonWorkerPool::destroyInstance();
    EXPECT_FALSE(lateRan.load());

    // A new pool starts after the old one is gone.
    SkeletonWorkerPool* next = SkeletonWorkerPool::getInstance();
    ASSERT_NE(nullptr, next);
    std::atomic<bool> ran{false};
    next->enqueue([&ran] { ran = true; });
    next->waitForIdle();
    EXPECT_TRUE(ran.load());
    SkeletonWorkerPool::destroyInstance();
}

} // namespace
