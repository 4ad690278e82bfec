/*
 * Checks how a group of threads accounts for their end, through start, join and running. Exit is
 * observed from outside the group: a thread_local object counts threads whose storage has been
 * torn down, in an atomic shared by the tests' threads. A gate built on one mutex and condition
 * variable parks a work so that a join can be made to run out of time. The last test overlaps
 * starting, polling and joining from several threads.
 */
#include "gx/base/thread_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gx {
namespace {

// Only a guard against a hang turning into a stuck run; no result depends on it.
constexpr auto kGroupHangGuard = std::chrono::seconds(30);

// Set as a thread that touched it exits, the way a library frees its per-thread state.
std::atomic<int> s_exitMarkersFreed{0};

struct ExitMarker
{
    bool touched = false;
    // Thread-local destructors run after the thread's function has returned, so this count rises
    // later than a count made by the work itself.
    ~ExitMarker()
    {
        if (touched)
            ++s_exitMarkersFreed;
    }
};

thread_local ExitMarker t_exitMarker;

// Holds the works that wait on it until opened.
class WorkGate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        // Arrivals and the opening share one condition variable, so both kinds of waiter are woken
        // and each rechecks its own predicate.
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Returns false when the guard time passes first. m_waiting never falls, so arrivals before
    // the call count too.
    bool waitForWaiting(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kGroupHangGuard, [&] { return m_waiting >= count; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stays set, so a work that arrives after the opening passes straight through.
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

TEST(ThreadGroup, AThreadCountsUntilItHasEndedNotJustUntilItsWorkReturned)
{
    // Each way of telling the end: the per-thread state of every thread told ended is freed by then.
    for (const bool byJoin : {true, false}) {
        SCOPED_TRACE(byJoin ? "join" : "running");
        // The counter outlives a pass of the loop, so the second pass would otherwise start at 8.
        s_exitMarkersFreed = 0;
        ThreadGroup group;
        std::atomic<int> returned{0};
        constexpr int kThreads = 8;
        for (int i = 0; i < kThreads; ++i)
            ASSERT_TRUE(group.start([&returned] {
                // This use constructs the marker in the new thread; without it there would be no
                // destructor to count.
                t_exitMarker.touched = true;
                ++returned;
            }));
        if (byJoin) {
            EXPECT_TRUE(group.join(kGroupHangGuard));
        } else {
            // Here running() has to reach 0 with no join to help it.
            const auto deadline = std::chrono::steady_clock::now() + kGroupHangGuard;
            while (group.running() > 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        }
        EXPECT_EQ(group.running(), 0u);
        EXPECT_EQ(returned.load(), kThreads);
        EXPECT_EQ(s_exitMarkersFreed.load(), kThreads) << "a thread told ended had not exited";
    }
}

TEST(ThreadGroup, AJoinThatRunsOutOfTimeKeepsTheThreadForALaterOne)
{
    ThreadGroup group;
    WorkGate gate;
    bool destroyed = false;
    {
        // What the work holds goes as it returns, before its thread is told ended.
        auto held = std::shared_ptr<bool>(&destroyed, [](bool* flag) { *flag = true; });
        // The lambda's copy outlives the local `held`, so the flag turns true only once the work
        // itself is destroyed.
        ASSERT_TRUE(group.start([&gate, held] { gate.wait(); }));
    }
    ASSERT_TRUE(gate.waitForWaiting(1));
    EXPECT_FALSE(group.join(std::chrono::milliseconds(0)));
    EXPECT_EQ(group.running(), 1u);
    EXPECT_FALSE(destroyed);
    gate.open();
    EXPECT_TRUE(group.join(kGroupHangGuard));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(group.running(), 0u);
}

TEST(ThreadGroup, AThreadOfTheGroupCannotWaitForItself)
{
    ThreadGroup group;
    std::atomic<int> answer{-1};
    // The -1 set above would show that the work never stored an answer; 0 means the inner join
    // reported failure.
    ASSERT_TRUE(group.start([&] { answer = group.join(kGroupHangGuard) ? 1 : 0; }));
    EXPECT_TRUE(group.join(kGroupHangGuard));
    EXPECT_EQ(answer.load(), 0);
}

TEST(ThreadGroup, ThreadsStartedFromManyThreadsWhileOthersJoin)
{
    ThreadGroup group;
    std::atomic<int> returned{0};
    constexpr int kStarters = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> starters;
    for (int s = 0; s < kStarters; ++s) {
        starters.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                EXPECT_TRUE(group.start([&returned] { ++returned; }));
                if (i % 10 == 0)
                    group.running();
            }
        });
    }
    // The results are ignored because starters may still be adding threads during these joins.
    std::thread joiner([&] {
        for (int i = 0; i < 20; ++i)
            group.join(std::chrono::milliseconds(1));
    });
    for (std::thread& starter : starters)
        starter.join();
    joiner.join();
    // With the starters joined no new thread can appear, so this join covers all 4 * 50 = 200
    // works.
    EXPECT_TRUE(group.join(kGroupHangGuard));
    EXPECT_EQ(returned.load(), kStarters * kEach);
    EXPECT_EQ(group.running(), 0u);
}

} // namespace
} // namespace gx
