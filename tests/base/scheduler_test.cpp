/*
 * Drives the scheduler by calling update with chosen frame times and checks which callbacks ran,
 * in what order and with what delta. Callbacks write to logs and counters that live in the test
 * body, and the expected lists are compared once the updates are done. A timer's first update just
 * starts it and counts no time, so a call to update(0.0f) often comes before the one whose time
 * matters. Where the moment of destruction matters, a callback owns a shared Probe and a weak_ptr
 * tells whether the scheduler still holds that callback. The autorelease pool and the script
 * engine manager are singletons, which the fixture destroys after each of its tests.
 */
#include "gx/base/scheduler.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gx {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One expected or recorded timer call: the number of the update it happened in, counted from 1,
// and the delta the callback received.
struct Fire
{
    int update;
    float dt;
    // Compares floats exactly, which works because the expected deltas, such as 0.25, 0.5 and 2.0,
    // have exact binary values.
    bool operator==(const Fire& other) const { return update == other.update && dt == other.dt; }
};

// Lets GoogleTest print a readable list when two vectors of Fire differ; it is found through the
// namespace of Fire, so it has to stay next to the type.
std::ostream& operator<<(std::ostream& out, const Fire& fire)
{
    return out << "{update " << fire.update << ", dt " << fire.dt << "}";
}

// Something whose lifetime shows when a callback holding it is destroyed.
struct Probe
{
};

// A target for per-frame updates through scheduleUpdate.
class Updatable
{
public:
    Updatable(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void update(float dt)
    {
        m_log->push_back(m_name);
        lastDelta = dt;
    }
    // Starts at a value no valid frame produces, so an update that did not happen cannot pass for
    // one with a delta of 0.
    float lastDelta = -1.0f;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// A Ref target for member-function timers.
class Ticker : public Ref
{
public:
    void tick(float dt) { ticks.push_back(dt); }
    void tock(float dt) { tocks.push_back(dt); }
    std::vector<float> ticks;
    std::vector<float> tocks;
};

class SchedulerTest : public ::testing::Test
{
protected:
    // Runs after the test body's locals are gone, so a Scheduler declared in a test is destroyed
    // while both singletons still exist. Without this a script engine installed by one test would
    // still be there in the next.
    void TearDown() override
    {
        PoolManager::destroyInstance();
        ScriptEngineManager::destroyInstance();
    }
};

// Runs each table row against a fresh scheduler holding one timer, and compares the full list of
// calls as well as whether the timer is still listed afterwards.
TEST(Timer, FiresByIntervalDelayAndRepeat)
{
    struct Case
    {
        const char* name;
        float interval;
        // Counts the calls after the first one, so 0 gives one call and 2 gives three.
        unsigned int repeat;
        float delay;
        float timeScale;
        std::vector<float> deltas;
        std::vector<Fire> expected;
        // Whether the timer is still listed after the last delta: a spent repeat removes it, while
        // an endless timer stays even if it did not fire.
        bool scheduledAfter;
    };
    // The first of the 13 updates starts the timer; the other twelve add up to 3 s, so an interval
    // of 1 completes at updates 5, 9 and 13.
    const std::vector<float> quarters(13, 0.25f);
    // One starting frame and four quarters. At time scale 2 each quarter counts 0.5 s, so an
    // interval of 1 completes at updates 3 and 5.
    std::vector<float> startThenQuarters{0.0f};
    startThenQuarters.insert(startThenQuarters.end(), 4, 0.25f);
    // A long frame is split into whole intervals and the callback gets the interval, not the frame
    // time: 3.5 s gives three calls with 1.0, and the 0.5 left over completes the next interval in
    // update 3. The first call after a delay gets the delay instead, so delay 2 and interval 0.5
    // in a 3 s frame give 2.0, 0.5, 0.5. Interval 0 has nothing to split by and passes on the
    // frame time. In the infinite interval row the frames add up to more than a float can hold,
    // and even that sum must not fire the timer.
    const std::vector<Case> cases{
        {"interval 1 at 0.25 s frames", 1.0f, kRepeatForever, 0.0f, 1.0f, quarters,
         {{5, 1.0f}, {9, 1.0f}, {13, 1.0f}}, true},
        {"a 3.5 s frame fires three times and carries 0.5", 1.0f, kRepeatForever, 0.0f, 1.0f, {0.0f, 3.5f, 0.5f},
         {{2, 1.0f}, {2, 1.0f}, {2, 1.0f}, {3, 1.0f}}, true},
        {"repeat 0 fires once", 1.0f, 0, 0.0f, 1.0f, {0.0f, 1.0f, 1.0f, 1.0f}, {{2, 1.0f}}, false},
        {"repeat 2 fires three times", 1.0f, 2, 0.0f, 1.0f, {0.0f, 1.0f, 1.0f, 1.0f, 1.0f},
         {{2, 1.0f}, {3, 1.0f}, {4, 1.0f}}, false},
        {"repeat 2 stops inside one long frame", 1.0f, 2, 0.0f, 1.0f, {0.0f, 5.0f},
         {{2, 1.0f}, {2, 1.0f}, {2, 1.0f}}, false},
        {"delay 2 then interval 0.5, repeat 1", 0.5f, 1, 2.0f, 1.0f, {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
         {{5, 2.0f}, {6, 0.5f}}, false},
        {"delay and intervals inside one long frame", 0.5f, kRepeatForever, 2.0f, 1.0f, {0.0f, 3.0f},
         {{2, 2.0f}, {2, 0.5f}, {2, 0.5f}}, true},
        {"interval 0 fires once per update with the gathered time", 0.0f, kRepeatForever, 0.0f, 1.0f,
         {0.0f, 0.25f, 0.5f}, {{2, 0.25f}, {3, 0.5f}}, true},
        {"time scale 2 doubles every delta", 1.0f, kRepeatForever, 0.0f, 2.0f, startThenQuarters,
         {{3, 1.0f}, {5, 1.0f}}, true},
        {"negative and non-finite frames count as nothing", 1.0f, kRepeatForever, 0.0f, 1.0f,
         {0.0f, kNaN, kInf, -kInf, -5.0f, 1.0f}, {{6, 1.0f}}, true},
        {"a backlog too large to drain is dropped", 1.0f, kRepeatForever, 0.0f, 1.0f, {0.0f, 1e30f, 1.0f},
         {{2, 1.0f}, {3, 1.0f}}, true},
        {"a negative interval acts as 0", -1.0f, kRepeatForever, 0.0f, 1.0f, {0.0f, 0.25f}, {{2, 0.25f}}, true},
        {"a NaN interval acts as 0", kNaN, kRepeatForever, 0.0f, 1.0f, {0.0f, 0.25f}, {{2, 0.25f}}, true},
        {"an infinite interval never fires", kInf, kRepeatForever, 0.0f, 1.0f, {0.0f, 1e30f, 3e38f, 3e38f}, {},
         true},
        {"an infinite delay never fires", 1.0f, kRepeatForever, kInf, 1.0f, {0.0f, 1e30f, 3e38f}, {}, true},
        {"a NaN time scale stops time", 1.0f, kRepeatForever, 0.0f, kNaN, {0.0f, 1.0f, 1.0f}, {}, true},
        {"an infinite time scale stops time", 1.0f, kRepeatForever, 0.0f, kInf, {0.0f, 1.0f, 1.0f}, {}, true},
        {"a negative time scale stops time", 1.0f, kRepeatForever, 0.0f, -1.0f, {0.0f, 1.0f, 1.0f}, {}, true},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        scheduler.setTimeScale(c.timeScale);
        // The address of this int identifies the target; together with the key "timer" it is what
        // isScheduled looks up below.
        int target = 0;
        int update = 0;
        std::vector<Fire> fired;
        scheduler.schedule([&](float dt) { fired.push_back({update, dt}); }, &target, c.interval, c.repeat,
                           c.delay, false, "timer");
        for (float delta : c.deltas) {
            // Counted before the call so that the callback, which captures update by reference,
            // records the number of the update it runs in.
            ++update;
            scheduler.update(delta);
        }
        EXPECT_EQ(c.expected, fired);
        EXPECT_EQ(c.scheduledAfter, scheduler.isScheduled("timer", &target));
    }
}

// A 3.5 s frame over an interval of 0.0001 s is a large backlog that is still delivered call by
// call, unlike the 1e30 s frame in the table above, which fires once and drops the rest.
TEST(Timer, TinyIntervalInLongFrameFiresManyTimesAndEnds)
{
    Scheduler scheduler;
    int target = 0;
    int calls = 0;
    scheduler.schedule([&](float) { ++calls; }, &target, 0.0001f, false, "tiny");
    scheduler.update(0.0f);
    scheduler.update(3.5f);
    // About 35,000; float rounding of the repeated subtraction adds a few.
    EXPECT_GE(calls, 34990);
    EXPECT_LE(calls, 35050);
}

// Covers three moments of scheduling a key that exists: between updates, during the timer's last
// trigger, and during a trigger of an endless timer. The first and third re-arm the existing timer
// and keep its callback; the second adds a new timer.
TEST_F(SchedulerTest, SchedulingTheSameKeyResetsTheLiveTimer)
{
    Scheduler scheduler;
    int target = 0;
    std::vector<std::string> calls;
    scheduler.schedule([&](float) { calls.push_back("first"); }, &target, 1.0f, false, "key");
    scheduler.update(0.0f);
    scheduler.update(0.5f);
    // Re-armed: the next update only starts it again, and the first callback stays.
    scheduler.schedule([&](float) { calls.push_back("second"); }, &target, 1.0f, false, "key");
    // Had the 0.5 s gathered before the second schedule been kept, this update would complete the
    // interval and fire. Instead it just starts the timer, and the full second that follows fires
    // it.
    scheduler.update(0.5f);
    EXPECT_TRUE(calls.empty());
    scheduler.update(1.0f);
    EXPECT_EQ(std::vector<std::string>{"first"}, calls);

    // During its last trigger a timer is exhausted, so the same key then adds a new timer.
    int other = 0;
    // Kept apart from calls because "key" is still live in the same scheduler and goes on firing
    // during the updates below.
    std::vector<std::string> otherCalls;
    scheduler.schedule(
        [&](float) {
            otherCalls.push_back("last");
            scheduler.schedule([&](float) { otherCalls.push_back("new"); }, &other, 1.0f, false, "once");
        },
        &other, 1.0f, 0, 0.0f, false, "once");
    scheduler.update(0.0f);
    // Fires "last" and starts the timer added by that call in the same update, which is why one
    // more second is enough for "new".
    scheduler.update(1.0f);
    EXPECT_TRUE(scheduler.isScheduled("once", &other));
    scheduler.update(1.0f);
    EXPECT_EQ((std::vector<std::string>{"last", "new"}), otherCalls);

    // Re-armed by its own trigger: the next update starts it, one interval later it fires.
    Scheduler own;
    int self = 0;
    int update = 0;
    std::vector<int> fires;
    own.schedule(
        [&](float) {
            fires.push_back(update);
            own.schedule([](float) {}, &self, 1.0f, false, "self");
        },
        &self, 1.0f, false, "self");
    // The loop variable is the same update that the callback records. Update 1 starts the timer, 2
    // fires and re-arms it, 3 starts it, 4 fires and re-arms it, and 5 starts it again, hence the
    // calls at 2 and 4.
    for (update = 1; update <= 5; ++update)
        own.update(update == 1 ? 0.0f : 1.0f);
    EXPECT_EQ((std::vector<int>{2, 4}), fires);
}

// Two member-function timers on one target must be told apart by their selector alone, for firing,
// for isScheduled and for removal.
TEST_F(SchedulerTest, SelectorTimersMatchBySelector)
{
    Scheduler scheduler;
    auto* ticker = new Ticker();
    scheduler.schedule(GX_SCHEDULE_SELECTOR(Ticker::tick), ticker, 1.0f, false);
    scheduler.schedule(GX_SCHEDULE_SELECTOR(Ticker::tock), ticker, 0.5f, 1, 0.0f, false);
    scheduler.update(0.0f);
    // One frame of 1 s completes one interval of tick and two of tock; with repeat 1 those two
    // calls are all tock has.
    scheduler.update(1.0f);
    EXPECT_EQ(std::vector<float>{1.0f}, ticker->ticks);
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f}), ticker->tocks);
    EXPECT_TRUE(scheduler.isScheduled(GX_SCHEDULE_SELECTOR(Ticker::tick), ticker));
    EXPECT_FALSE(scheduler.isScheduled(GX_SCHEDULE_SELECTOR(Ticker::tock), ticker)) << "its repeat is spent";

    // tock cancelled itself after its repeat; tick is re-armed by a second schedule, then removed.
    scheduler.schedule(GX_SCHEDULE_SELECTOR(Ticker::tick), ticker, 2.0f, false);
    // Starts the re-armed timer and counts no time. The next 2 s then complete the new interval,
    // and the recorded 2.0 shows that the second schedule replaced the old interval of 1.
    scheduler.update(1.0f);
    scheduler.update(2.0f);
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), ticker->ticks);
    EXPECT_EQ(2u, ticker->tocks.size());
    scheduler.unschedule(GX_SCHEDULE_SELECTOR(Ticker::tick), ticker);
    scheduler.update(5.0f);
    EXPECT_EQ(2u, ticker->ticks.size());
    EXPECT_FALSE(scheduler.isScheduled(GX_SCHEDULE_SELECTOR(Ticker::tick), ticker));
    EXPECT_FALSE(scheduler.isScheduled(GX_SCHEDULE_SELECTOR(Ticker::tick), nullptr));
    // The scheduler does not retain its targets.
    EXPECT_EQ(1u, ticker->getReferenceCount());
    // Drops the reference from new, which is the last one. Both timers are gone by now, so the
    // scheduler is left with no timer that points at the deleted object.
    ticker->release();
}

// First checks that requests without a target, key or selector add nothing, then that removals
// which match nothing leave a valid timer alone.
TEST_F(SchedulerTest, IgnoresBadInput)
{
    Scheduler scheduler;
    Ticker ticker;
    int target = 0;
    int calls = 0;
    auto count = [&](float) { ++calls; };
    scheduler.schedule(count, nullptr, 0.0f, false, "key");
    scheduler.schedule(count, &target, 0.0f, false, "");
    scheduler.schedule(static_cast<ScheduleSelector>(nullptr), &ticker, 0.0f, false);
    scheduler.schedule(GX_SCHEDULE_SELECTOR(Ticker::tick), nullptr, 0.0f, false);
    scheduler.schedulePerFrame(count, nullptr, 0, false);
    // Two updates are needed: a timer accepted by mistake would be started by the first and would
    // fire in the second.
    scheduler.update(0.0f);
    scheduler.update(1.0f);
    EXPECT_EQ(0, calls);

    // The one valid entry. Each call down to the next updates either names no target, an empty or
    // unknown key, or an entry that does not exist, so this timer has to survive them all.
    scheduler.schedule(count, &target, 0.0f, false, "key");
    scheduler.unschedule("", &target);
    scheduler.unschedule("other", &target);
    scheduler.unschedule("key", nullptr);
    scheduler.unschedule(GX_SCHEDULE_SELECTOR(Ticker::tick), nullptr);
    scheduler.unscheduleUpdate(nullptr);
    // The target is known but has just a timer and no per-frame update, so the timer must stay.
    scheduler.unscheduleUpdate(&target);
    scheduler.unscheduleAllForTarget(nullptr);
    scheduler.unscheduleScriptEntry(12345);
    scheduler.pauseTarget(nullptr);
    scheduler.resumeTarget(nullptr);
    EXPECT_FALSE(scheduler.isScheduled("key", nullptr));
    EXPECT_FALSE(scheduler.isScheduled("", &target));
    scheduler.update(0.0f);
    scheduler.update(1.0f);
    // One update starts the timer and one fires it; a count of 0 would mean that one of the
    // removals above had hit it.
    EXPECT_EQ(1, calls);
}

// Lower priorities run first, and equal ones run in the order they were registered, as with p5 and
// p5b.
TEST_F(SchedulerTest, RunsPerFrameUpdatesInPriorityOrder)
{
    Scheduler scheduler;
    std::vector<std::string> log;
    // Holds the targets by pointer because the scheduler is given their addresses: when the vector
    // grows it moves the pointers, not the objects.
    std::vector<std::unique_ptr<Updatable>> targets;
    // INT_MIN and INT_MAX are included because an order computed by subtracting two priorities
    // would overflow on them.
    const std::vector<std::pair<std::string, int>> registrations{
        {"p5", 5}, {"n1", -1}, {"z", 0}, {"min", INT_MIN}, {"p5b", 5}, {"n1b", -1}, {"zb", 0}, {"p3", 3}, {"max", INT_MAX}};
    for (const auto& [name, priority] : registrations) {
        targets.push_back(std::make_unique<Updatable>(name, &log));
        scheduler.scheduleUpdate(targets.back().get(), priority, false);
    }
    scheduler.setTimeScale(0.5f);
    scheduler.update(0.25f);
    EXPECT_EQ((std::vector<std::string>{"min", "n1", "n1b", "z", "zb", "p3", "p5", "p5b", "max"}), log);
    // The time scale applies to per-frame updates too: 0.25 s at scale 0.5 arrives as 0.125.
    EXPECT_EQ(0.125f, targets[0]->lastDelta);
}

TEST_F(SchedulerTest, PerFrameReschedulingAndPausing)
{
    Scheduler scheduler;
    std::vector<std::string> log;
    int a = 0;
    int b = 0;
    scheduler.schedulePerFrame([&](float) { log.push_back("a"); }, &a, 0, false);
    // Added paused, so the first update logs just "a"; resumeTarget below lets it run.
    scheduler.schedulePerFrame([&](float) { log.push_back("b"); }, &b, 1, true);
    // Same priority: ignored, the old callback stays.
    scheduler.schedulePerFrame([&](float) { log.push_back("a2"); }, &a, 0, false);
    scheduler.update(0.1f);
    EXPECT_EQ(std::vector<std::string>{"a"}, log);

    // Another priority moves the target, with the new callback.
    log.clear();
    // Moves the target from priority 0 to 2, behind b at 1, so b now logs first.
    scheduler.schedulePerFrame([&](float) { log.push_back("a3"); }, &a, 2, false);
    scheduler.resumeTarget(&b);
    scheduler.update(0.1f);
    EXPECT_EQ((std::vector<std::string>{"b", "a3"}), log);

    log.clear();
    scheduler.pauseTarget(&a);
    scheduler.update(0.1f);
    EXPECT_EQ(std::vector<std::string>{"b"}, log);
}

TEST_F(SchedulerTest, PauseStopsTimersAndPerFrameUntilResumed)
{
    Scheduler scheduler;
    int target = 0;
    std::vector<std::string> log;
    scheduler.schedulePerFrame([&](float) { log.push_back("frame"); }, &target, 0, false);
    scheduler.schedule([&](float) { log.push_back("timer"); }, &target, 0.0f, false, "t");
    // A second schedule with another paused flag leaves the target's state alone.
    scheduler.schedule([&](float) { log.push_back("timer2"); }, &target, 0.0f, true, "t2");
    // Starts both timers. The per-frame update already runs here, so the log is cleared before the
    // paused part begins.
    scheduler.update(0.0f);
    log.clear();
    scheduler.pauseTarget(&target);
    scheduler.update(1.0f);
    EXPECT_TRUE(log.empty());
    scheduler.resumeTarget(&target);
    // Both timers fire at once because they were started before the pause. Had "t2" applied its
    // paused flag to the target, they would not have been started yet, and this update would start
    // them without a call.
    scheduler.update(1.0f);
    EXPECT_EQ((std::vector<std::string>{"frame", "timer", "timer2"}), log);
}

TEST_F(SchedulerTest, TimerUnschedulingItselfIsReleasedAfterItsStep)
{
    Scheduler scheduler;
    int target = 0;
    std::vector<std::string> log;
    auto probe = std::make_shared<Probe>();
    std::weak_ptr<Probe> watch = probe;
    bool aliveInside = false;
    scheduler.schedule([&](float) { log.push_back("a"); }, &target, 0.0f, false, "a");
    // The callback owns a copy of the probe, and the test drops its own copy before the first
    // update, so from then on the weak_ptr expires exactly when this callback is destroyed.
    scheduler.schedule(
        [&, probe](float) {
            log.push_back("b");
            scheduler.unschedule("b", &target);
            // The timer is already unscheduled here but its callback is still running, so the
            // callback and what it captured must stay alive until it returns.
            aliveInside = !watch.expired();
        },
        &target, 0.0f, false, "b");
    scheduler.schedule([&](float) { log.push_back("c"); }, &target, 0.0f, false, "c");
    probe.reset();
    scheduler.update(0.0f);
    scheduler.update(0.1f);
    EXPECT_TRUE(aliveInside);
    EXPECT_TRUE(watch.expired());
    scheduler.update(0.1f);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "a", "c"}), log);
}

// The first timer to run changes the set being walked: it removes a timer and a target that are
// still ahead, and adds a timer to its own target and another to a new one.
TEST_F(SchedulerTest, TimerWalkSurvivesChangesDuringTheStep)
{
    Scheduler scheduler;
    int x = 0;
    int y = 0;
    int z = 0;
    int late = 0;
    std::vector<std::string> log;
    bool once = true;
    scheduler.schedule(
        [&](float) {
            log.push_back("x1");
            // Without this stop the next update would schedule "x4" and "late" again, which
            // re-arms them, and they would not fire in it.
            if (!once)
                return;
            once = false;
            // Removed ahead of the walk: not called.
            scheduler.unschedule("x2", &x);
            // Added to the stepped target and to a new target: both are started in this update.
            scheduler.schedule([&](float) { log.push_back("x4"); }, &x, 1.0f, false, "x4");
            scheduler.schedule([&](float) { log.push_back("late"); }, &late, 1.0f, false, "late");
            // The next target in the index goes away at once.
            scheduler.unscheduleAllForTarget(&y);
        },
        &x, 0.0f, false, "x1");
    scheduler.schedule([&](float) { log.push_back("x2"); }, &x, 0.0f, false, "x2");
    scheduler.schedule([&](float) { log.push_back("x3"); }, &x, 0.0f, false, "x3");
    scheduler.schedule([&](float) { log.push_back("y"); }, &y, 0.0f, false, "y");
    scheduler.schedule([&](float) { log.push_back("z"); }, &z, 0.0f, false, "z");
    scheduler.update(0.0f);
    scheduler.update(1.0f);
    EXPECT_EQ((std::vector<std::string>{"x1", "x3", "z"}), log);
    log.clear();
    // "x4" and "late" were started during the update that added them, so this second completes
    // their interval of 1. If they were started here instead, neither would be in the log.
    scheduler.update(1.0f);
    EXPECT_EQ((std::vector<std::string>{"x1", "x3", "x4", "z", "late"}), log);
}

// A timer clears its whole target, itself included, and then schedules on that target again while
// still running. The new timer has to survive the cleanup that follows the step.
TEST_F(SchedulerTest, TimerRemovingAllOfItsTargetKeepsTheRecordForNewTimers)
{
    Scheduler scheduler;
    int x = 0;
    std::vector<std::string> log;
    auto probe = std::make_shared<Probe>();
    std::weak_ptr<Probe> watch = probe;
    bool aliveInside = false;
    scheduler.schedule(
        [&, probe](float) {
            log.push_back("x1");
            scheduler.unscheduleAllForTarget(&x);
            aliveInside = !watch.expired();
            // Added after the removal, so it is the one timer left: "x2", still ahead of the walk,
            // is not called, and "again" fires in the next update.
            scheduler.schedule([&](float) { log.push_back("again"); }, &x, 0.0f, false, "again");
        },
        &x, 0.0f, false, "x1");
    scheduler.schedule([&](float) { log.push_back("x2"); }, &x, 0.0f, false, "x2");
    probe.reset();
    scheduler.update(0.0f);
    scheduler.update(1.0f);
    EXPECT_TRUE(aliveInside);
    EXPECT_TRUE(watch.expired());
    scheduler.update(1.0f);
    EXPECT_EQ((std::vector<std::string>{"x1", "again"}), log);
    EXPECT_TRUE(scheduler.isScheduled("again", &x));

    // Emptied by its own timer and not refilled: the record goes after the step, and the target can come back.
    scheduler.schedule([&](float) { scheduler.unscheduleAllForTarget(&x); }, &x, 0.0f, false, "clear");
    // Starts "clear"; the next update fires it, which removes "again" and "clear" together and
    // leaves the target without timers.
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    EXPECT_FALSE(scheduler.isScheduled("again", &x));
    scheduler.schedule([&](float) { log.push_back("back"); }, &x, 0.0f, false, "back");
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    EXPECT_EQ("back", log.back());
}

// Changes the per-frame lists from inside their own callbacks and checks what the current walk
// still reaches, what waits for the next update and when a removed entry is freed.
TEST_F(SchedulerTest, PerFrameWalkSurvivesChangesDuringTheWalk)
{
    Scheduler scheduler;
    int p1 = 0;
    int p2 = 0;
    int p3 = 0;
    int p4 = 0;
    int low = 0;
    int one = 0;
    int mid = 0;
    int high = 0;
    int timerTarget = 0;
    std::vector<std::string> log;
    auto probe = std::make_shared<Probe>();
    std::weak_ptr<Probe> watch = probe;
    bool aliveDuringTimers = false;
    bool once = true;
    scheduler.schedule([&](float) { aliveDuringTimers = !watch.expired(); }, &timerTarget, 0.0f, false, "t");
    // Starts the timer now so that it fires in the next update, where it looks at the probe after
    // the per-frame walk has removed p2.
    scheduler.update(0.0f);

    scheduler.schedulePerFrame(
        [&](float) {
            log.push_back("p1");
            if (!once)
                return;
            once = false;
            scheduler.unscheduleUpdate(&p2);
            // Lands after the current position: runs in this walk.
            scheduler.schedulePerFrame([&](float) { log.push_back("p4"); }, &p4, 0, false);
            // Lands in a list already walked: runs from the next update.
            scheduler.schedulePerFrame([&](float) { log.push_back("low"); }, &low, -1, false);
        },
        &p1, 0, false);
    // The callback owns the probe, so the weak_ptr tells when this removed entry is destroyed and
    // not just skipped.
    scheduler.schedulePerFrame([&, probe](float) { log.push_back("p2"); }, &p2, 0, false);
    scheduler.schedulePerFrame([&](float) { log.push_back("p3"); }, &p3, 0, false);
    scheduler.schedulePerFrame(
        [&](float) {
            log.push_back("one");
            // Lands right behind the running entry, ahead of the one that was next (later calls are no-ops).
            scheduler.schedulePerFrame([&](float) { log.push_back("mid"); }, &mid, 3, false);
        },
        &one, 1, false);
    scheduler.schedulePerFrame([&](float) { log.push_back("high"); }, &high, 5, false);
    probe.reset();

    scheduler.update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"p1", "p3", "p4", "one", "mid", "high"}), log);
    // The removed entry lives through the timers phase and is freed after it.
    EXPECT_TRUE(aliveDuringTimers);
    EXPECT_TRUE(watch.expired());

    log.clear();
    scheduler.update(0.0f);
    // The "low" entry comes first now: it was added at priority -1 while priority 0 was running,
    // too late for the previous walk.
    EXPECT_EQ((std::vector<std::string>{"low", "p1", "p3", "p4", "one", "mid", "high"}), log);
}

TEST_F(SchedulerTest, RemovingAndReAddingTheRunningEntryKeepsTheWalk)
{
    Scheduler scheduler;
    int a = 0;
    int b = 0;
    std::vector<std::string> log;
    bool once = true;
    scheduler.schedulePerFrame(
        [&](float) {
            log.push_back("a");
            if (!once)
                return;
            once = false;
            // Moves itself to a later priority: the walk still reaches b, and the moved a once more.
            scheduler.unscheduleUpdate(&a);
            // From here on the code still reads the captures of the entry it has just removed, so
            // a removed entry has to be kept until its callback has returned.
            scheduler.unscheduleUpdate(&b);
            // The old entries of both targets may still be waiting to be freed, yet they must not
            // make these calls count as duplicates. The new ones run in this same walk, b2 at
            // priority 0 and then a2 at 1.
            scheduler.schedulePerFrame([&](float) { log.push_back("b2"); }, &b, 0, false);
            scheduler.schedulePerFrame([&](float) { log.push_back("a2"); }, &a, 1, false);
        },
        &a, 0, false);
    scheduler.schedulePerFrame([&](float) { log.push_back("b"); }, &b, 0, false);
    scheduler.update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"a", "b2", "a2"}), log);
}

// Both bulk removals are refused while update is running: the entry survives to be called again,
// and each refusal raises an assertion that the script engine records.
TEST_F(SchedulerTest, UnscheduleAllInsideUpdateIsRefused)
{
    test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
    Scheduler scheduler;
    int target = 0;
    int calls = 0;
    scheduler.schedulePerFrame(
        [&](float) {
            ++calls;
            scheduler.unscheduleAll();
            scheduler.unscheduleAllWithMinPriority(0);
        },
        &target, 0, false);
    scheduler.update(0.0f);
    scheduler.update(0.0f);
    EXPECT_EQ(2, calls);
    // Two refused calls in each of two updates.
    EXPECT_EQ(4u, engine->asserts.size());

    // Outside update it works.
    scheduler.unscheduleAll();
    scheduler.update(0.0f);
    EXPECT_EQ(2, calls);
}

// The limit is inclusive and concerns per-frame updates: with -5, the entry at -5 goes and the one
// at -10 stays. Timers and script entries have no priority and go whatever the limit is.
TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerPerFrameUpdates)
{
    struct Case
    {
        int minPriority;
        std::vector<std::string> survivors;
    };
    const std::vector<Case> cases{
        {INT_MIN, {}},
        {-5, {"n10"}},
        {0, {"n10", "n5"}},
        {1, {"n10", "n5", "z"}},
        {7, {"n10", "n5", "z", "p1"}},
    };
    test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minPriority);
        // One engine serves all the cases, so what the previous case reported has to be cleared
        // first.
        engine->removedHandlers.clear();
        Scheduler scheduler;
        std::vector<std::string> log;
        std::vector<std::unique_ptr<Updatable>> targets;
        for (const auto& [name, priority] :
             std::vector<std::pair<std::string, int>>{{"n10", -10}, {"n5", -5}, {"z", 0}, {"p1", 1}, {"p7", 7}}) {
            targets.push_back(std::make_unique<Updatable>(name, &log));
            scheduler.scheduleUpdate(targets.back().get(), priority, false);
        }
        int timerTarget = 0;
        int fired = 0;
        scheduler.schedule([&](float) { ++fired; }, &timerTarget, 0.0f, false, "t");
        scheduler.scheduleScriptFunc(42, 0.0f, false);
        // Empties the autorelease pool so that a reference waiting there cannot keep the script
        // entry alive past the removal checked below.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Starts the timer, so that it would fire in the later update if the removal had missed
        // it. The per-frame calls made here are cleared from the log.
        scheduler.update(0.0f);

        log.clear();
        scheduler.unscheduleAllWithMinPriority(c.minPriority);
        EXPECT_EQ(std::vector<int>{42}, engine->removedHandlers);
        EXPECT_FALSE(scheduler.isScheduled("t", &timerTarget));
        scheduler.update(1.0f);
        EXPECT_EQ(0, fired);
        EXPECT_EQ(c.survivors, log);
    }
}

// An update runs per-frame callbacks, then timers, then posted functions in the order they were
// posted. A function posted by a posted function waits for the next update.
TEST_F(SchedulerTest, RunsPhasesInOrderAndPostedFunctionsLast)
{
    Scheduler scheduler;
    int target = 0;
    std::vector<std::string> log;
    scheduler.schedule(
        [&](float) {
            log.push_back("timer");
            scheduler.performFunctionInGxThread([&] { log.push_back("posted by timer"); });
        },
        &target, 0.0f, false, "t");
    scheduler.update(0.0f);
    scheduler.schedulePerFrame(
        [&](float) {
            log.push_back("frame");
            scheduler.performFunctionInGxThread([&] {
                log.push_back("posted by frame");
                scheduler.performFunctionInGxThread([&] { log.push_back("posted by posted"); });
            });
        },
        &target, 0, false);
    scheduler.update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"frame", "timer", "posted by frame", "posted by timer"}), log);
    log.clear();
    // Removes the target's per-frame update and its timer in one call. The function already queued
    // belongs to no target, so it still runs.
    scheduler.unscheduleAllForTarget(&target);
    scheduler.update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"posted by posted"}), log);

    log.clear();
    scheduler.performFunctionInGxThread([&] { log.push_back("dropped"); });
    scheduler.removeAllFunctionsToBePerformedInGxThread();
    scheduler.update(0.0f);
    EXPECT_TRUE(log.empty());
}

// Order is checked within each posting thread; how the threads interleave is left open.
TEST_F(SchedulerTest, PostedFunctionsFromManyThreadsRunOnceInOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPosts = 1000;
    Scheduler scheduler;
    // Like total, this is touched just by the posted functions, which run on the thread that calls
    // update, so neither needs a lock.
    std::vector<std::vector<int>> received(kThreads);
    size_t total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The posted function copies t and i, because both may have changed or gone out of
            // scope by the time it runs.
            for (int i = 0; i < kPosts; ++i)
                scheduler.performFunctionInGxThread([&received, &total, t, i] {
                    received[t].push_back(i);
                    ++total;
                });
        });
    }
    // Updates while the threads are still posting, so that posting and draining overlap, until all
    // 4000 functions have run.
    while (total < static_cast<size_t>(kThreads * kPosts))
        scheduler.update(0.016f);
    for (std::thread& thread : threads)
        thread.join();
    // One more update after the last post: a function that ran a second time would make a received
    // list longer than the expected 1000 numbers.
    scheduler.update(0.016f);

    std::vector<int> inOrder(kPosts);
    for (int i = 0; i < kPosts; ++i)
        inOrder[i] = i;
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(inOrder, received[t]) << "thread " << t;
}

TEST_F(SchedulerTest, DestructionReleasesEverythingAndDropsPostedFunctions)
{
    test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
    auto probe = std::make_shared<Probe>();
    std::weak_ptr<Probe> watch = probe;
    bool posted = false;
    int target = 0;
    {
        // Created on the heap so that the release below decides exactly when it is destroyed.
        auto* scheduler = new Scheduler();
        scheduler->schedule([probe](float) {}, &target, 1.0f, false, "t");
        scheduler->schedulePerFrame([probe](float) {}, &target, 3, false);
        scheduler->scheduleScriptFunc(7, 1.0f, false);
        scheduler->performFunctionInGxThread([&] { posted = true; });
        PoolManager::getInstance()->getCurrentPool()->clear();
        probe.reset();
        // The test's own copy is gone, so what keeps the probe alive now are the copies in the
        // timer's and the per-frame callback.
        EXPECT_FALSE(watch.expired());
        scheduler->release();
    }
    // Expires once both callbacks are destroyed, so a single one left behind would fail this
    // check.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(posted);
    EXPECT_EQ(std::vector<int>{7}, engine->removedHandlers);
}

} // namespace
} // namespace gx
