// The main dispatch queue: order, tasks from other threads, timers on its clock, and its drain by the frame pump
// whatever the director does.
#include "gx/platform/main_dispatch_queue.h"

#include "gx/platform/gx_director_caller.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

// Gives each test a drained queue and a clock that moves when the test says so. Tasks and timers
// capture the fixture, so none of them may stay in the queue after it is gone.
class MainDispatchQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tasks left by an earlier test would otherwise run, and be counted, in the first drain of
        // this one.
        StandInControl::drainMainQueue();
        StandInControl::setMainQueueFakeClock(true);
    }
    void TearDown() override
    {
        // Timers go before the final drain, so that it cannot fire them. Some ids have already
        // fired or been invalidated by then and are simply passed again.
        for (uint64_t timer : m_timers)
            MainDispatchQueue::invalidateTimer(timer);
        StandInControl::setMainQueueFakeClock(false);
        // Runs leftover tasks while the m_ran they write to still exists.
        StandInControl::drainMainQueue();
    }

    // Moves the clock and then drains, so that timers which came due have run by the time it
    // returns.
    void advance(double seconds)
    {
        StandInControl::advanceMainQueueClock(seconds);
        StandInControl::drainMainQueue();
    }

    std::vector<std::string> m_ran;
    std::vector<uint64_t> m_timers;
};

TEST_F(MainDispatchQueueTest, TasksRunInOrderAndWorkPostedWhileDrainingWaits)
{
    MainDispatchQueue::async([this] {
        m_ran.push_back("first");
        MainDispatchQueue::async([this] { m_ran.push_back("posted inside"); });
    });
    // Joined at once, so the worker's task is queued before the test goes on and the expected
    // order is fixed.
    std::thread([this] { MainDispatchQueue::async([this] { m_ran.push_back("from a worker"); }); }).join();
    MainDispatchQueue::async(nullptr);
    EXPECT_TRUE(m_ran.empty());
    // The null task is not counted, and the one posted by the first task waits for the next drain.
    // A task that keeps posting itself therefore cannot keep a drain from ending.
    EXPECT_EQ(StandInControl::drainMainQueue(), 2);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"first", "from a worker"}));
    EXPECT_EQ(StandInControl::drainMainQueue(), 1);
    EXPECT_EQ(m_ran.back(), "posted inside");
}

TEST_F(MainDispatchQueueTest, TimersFireOnTheQueuesClock)
{
    m_timers.push_back(MainDispatchQueue::scheduleTimer(2.0, false, [this] { m_ran.push_back("once"); }));
    m_timers.push_back(MainDispatchQueue::scheduleTimer(1.0, true, [this] { m_ran.push_back("tick"); }));
    EXPECT_NE(m_timers[0], m_timers[1]);
    EXPECT_NE(m_timers[0], 0u);
    advance(0.5);
    EXPECT_TRUE(m_ran.empty());
    advance(0.5);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"tick"}));
    // The clock reaches 2.0, where the one-shot timer and the second tick are due together; the
    // one scheduled first runs first.
    advance(1.0);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"tick", "once", "tick"})) << "earliest first";
    // A long stall fires a repeating timer once, not once per missed period.
    advance(5.0);
    // The clock went from 2.0 to 7.0, past five due times of the one-second timer, and one entry
    // was added.
    EXPECT_EQ(m_ran.size(), 4u);
    MainDispatchQueue::invalidateTimer(m_timers[1]);
    advance(3.0);
    EXPECT_EQ(m_ran.size(), 4u);
}

TEST_F(MainDispatchQueueTest, ATimerInvalidatedByAnEarlierOneInTheSameDrainDoesNotRun)
{
    uint64_t later = 0;
    // The id is captured by reference because the second timer does not exist yet; it is filled in
    // below, before the clock moves.
    m_timers.push_back(MainDispatchQueue::scheduleTimer(1.0, false, [&] {
        m_ran.push_back("earlier");
        MainDispatchQueue::invalidateTimer(later);
    }));
    later = MainDispatchQueue::scheduleTimer(1.5, false, [this] { m_ran.push_back("later"); });
    m_timers.push_back(later);
    // Both timers, at 1.0 and 1.5, are due in this one drain, so whether the second is still valid
    // has to be settled after the first has run.
    advance(2.0);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"earlier"}));
}

// The pump's fires drain the queue also while the director is paused or the application inactive, and before the
// frame runs.
TEST_F(MainDispatchQueueTest, TheFramePumpDrainsAtEveryFire)
{
    // Starts from a fresh caller, without a display link left over from an earlier test.
    GXDirectorCaller::destroy();
    GXDirectorCaller* caller = GXDirectorCaller::getInstance();
    Director* director = Director::getInstance();
    if (!director->isValid())
        director->startAnimation();
    int frames = 0;
    // Counts the frames that run, which tells a fire that only drained the queue from one that
    // also ran a frame.
    director->getScheduler()->schedulePerFrame([&](float) { ++frames; }, this, 0, false);

    MainDispatchQueue::async([this] { m_ran.push_back("no link"); });
    // A fire is imitated by passing a display time slightly after the last one.
    caller->tick(caller->getLastDisplayTime() + 0.02);
    EXPECT_TRUE(m_ran.empty()) << "no display link, no fire";

    // The task posted above is still waiting and runs at the first fire that has a link.
    caller->startMainLoop();
    director->pause();
    caller->tick(caller->getLastDisplayTime() + 0.02);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"no link"})) << "while paused";
    director->resume();

    caller->appDidBecomeInactive();
    MainDispatchQueue::async([this] { m_ran.push_back("inactive"); });
    const int framesBefore = frames;
    caller->tick(caller->getLastDisplayTime() + 0.02);
    EXPECT_EQ(m_ran.back(), "inactive");
    EXPECT_EQ(frames, framesBefore) << "no frame while inactive";
    caller->appDidBecomeActive();

    // The count is read when the task runs, not when it is posted. If the frame came before the
    // drain, the text would show framesBefore + 1.
    MainDispatchQueue::async([&] { m_ran.push_back("before frame " + std::to_string(frames)); });
    caller->tick(caller->getLastDisplayTime() + 0.02);
    EXPECT_EQ(m_ran.back(), "before frame " + std::to_string(framesBefore));
    EXPECT_EQ(frames, framesBefore + 1);

    // The scheduled function refers to the local frames, so it must be gone before the test
    // returns.
    director->getScheduler()->unscheduleUpdate(this);
    GXDirectorCaller::destroy();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx
