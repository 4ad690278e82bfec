#include "gx/base/script_handler_entry.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace gx {
namespace {

// An engine that runs a hook inside each schedule tick, as a script would.
class HookedEngine : public test::RecordingScriptEngine
{
public:
    int sendEvent(ScriptEvent* event) override
    {
        int result = RecordingScriptEngine::sendEvent(event);
        if (event->type == kScheduleEvent && onTick)
            onTick(static_cast<ScheduleEventData*>(event->data)->handler);
        return result;
    }
    std::function<void(int)> onTick;
};

// Another kind of entry, sharing the id counter.
class OtherEntry : public ScriptHandlerEntry
{
public:
    explicit OtherEntry(int handler) : ScriptHandlerEntry(handler) {}
};

struct Tick
{
    int update;
    int handler;
    float elapse;
    bool operator==(const Tick& other) const
    {
        return update == other.update && handler == other.handler && elapse == other.elapse;
    }
};

std::ostream& operator<<(std::ostream& out, const Tick& tick)
{
    return out << "{update " << tick.update << ", handler " << tick.handler << ", elapse " << tick.elapse << "}";
}

class ScriptHandlerEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = new HookedEngine();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    void TearDown() override
    {
        PoolManager::destroyInstance();
        ScriptEngineManager::destroyInstance();
    }
    void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Runs one update per delta and returns the ticks sent, tagged with their update (from 1).
    std::vector<Tick> run(Scheduler& scheduler, const std::vector<float>& deltas)
    {
        std::vector<Tick> ticks;
        int update = 0;
        for (float delta : deltas) {
            size_t before = engine->ticks.size();
            scheduler.update(delta);
            ++update;
            for (size_t i = before; i < engine->ticks.size(); ++i)
                ticks.push_back({update, engine->ticks[i].handler, engine->ticks[i].elapse});
        }
        return ticks;
    }

    HookedEngine* engine = nullptr;
};

TEST_F(ScriptHandlerEntryTest, TakesConsecutiveEntryIdsAndReleasesItsHandlerOnDeath)
{
    Scheduler scheduler;
    int first = scheduler.scheduleScriptFunc(11, 1.0f, false);
    auto* other = new OtherEntry(12);
    int third = scheduler.scheduleScriptFunc(13, 1.0f, false);
    EXPECT_EQ(first + 1, other->getEntryId());
    EXPECT_EQ(first + 2, third);
    clearPool();

    other->release();
    EXPECT_EQ(std::vector<int>{12}, engine->removedHandlers);

    auto* entry = SchedulerScriptHandlerEntry::create(14, 0.5f, true);
    EXPECT_EQ(third + 1, entry->getEntryId());
    EXPECT_EQ(14, entry->getHandler());
    EXPECT_TRUE(entry->isPaused());
    EXPECT_FALSE(entry->isMarkedForDeletion());
    EXPECT_EQ(14, entry->getTimer()->getScriptHandler());
    EXPECT_EQ(0.5f, entry->getTimer()->getInterval());
    // Autoreleased: the pool's clear destroys it.
    clearPool();
    EXPECT_EQ((std::vector<int>{12, 14}), engine->removedHandlers);

    // With no engine installed, a dying entry has nobody to tell.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    engine = nullptr;
    (new OtherEntry(15))->release();
}

TEST_F(ScriptHandlerEntryTest, TimerTicksAtMostOncePerUpdate)
{
    struct Case
    {
        const char* name;
        float interval;
        std::vector<float> deltas;
        std::vector<float> expectedElapses;
        std::vector<int> expectedUpdates;
    };
    std::vector<float> afterLongFrame{0.0f, 1.0f};
    afterLongFrame.insert(afterLongFrame.end(), 12, 0.0f);
    const std::vector<Case> cases{
        {"0.5 s at 0.2 s frames", 0.5f, {0.0f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, {0.5f, 0.5f}, {4, 6}},
        // Float rounding leaves just under 0.1 s after nine firings.
        {"0.1 s after a 1.0 s frame drains once per update", 0.1f, afterLongFrame,
         std::vector<float>(9, 0.1f), {2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"interval 0 sends the gathered time", 0.0f, {0.0f, 0.25f, 0.5f}, {0.25f, 0.5f}, {2, 3}},
        {"bad deltas count as nothing", 0.5f, {0.0f, std::numeric_limits<float>::quiet_NaN(), -3.0f, 0.5f}, {0.5f}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        scheduler.scheduleScriptFunc(5, c.interval, false);
        std::vector<Tick> expected;
        for (size_t i = 0; i < c.expectedUpdates.size(); ++i)
            expected.push_back({c.expectedUpdates[i], 5, c.expectedElapses[i]});
        EXPECT_EQ(expected, run(scheduler, c.deltas));
    }
}

TEST_F(ScriptHandlerEntryTest, HandlerZeroNeverSends)
{
    Scheduler scheduler;
    scheduler.scheduleScriptFunc(0, 0.0f, false);
    clearPool();
    run(scheduler, {0.0f, 1.0f, 1.0f});
    TimerScriptHandler timer;
    timer.initWithScriptHandler(0, 0.0f);
    timer.trigger(1.0f);
    scheduler.unscheduleAll();
    EXPECT_TRUE(engine->eventKinds.empty());
    EXPECT_TRUE(engine->removedHandlers.empty());

    // No engine installed: ticks go nowhere and nothing breaks.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    engine = nullptr;
    scheduler.scheduleScriptFunc(8, 0.0f, false);
    scheduler.update(0.0f);
    scheduler.update(1.0f);
}

TEST_F(ScriptHandlerEntryTest, UnscheduledInsideItsOwnTickIsRemovedAtTheNextUpdate)
{
    Scheduler scheduler;
    int entryId = scheduler.scheduleScriptFunc(5, 0.0f, false);
    clearPool();
    int ticksWhenMarked = -1;
    engine->onTick = [&](int) {
        scheduler.unscheduleScriptEntry(entryId);
        scheduler.unscheduleScriptEntry(entryId);
        ticksWhenMarked = static_cast<int>(engine->ticks.size());
    };
    EXPECT_EQ((std::vector<Tick>{{2, 5, 0.5f}}), run(scheduler, {0.0f, 0.5f}));
    EXPECT_EQ(1, ticksWhenMarked);
    // Marked, not yet removed: the script function is still held.
    EXPECT_TRUE(engine->removedHandlers.empty());

    EXPECT_TRUE(run(scheduler, {0.5f, 0.5f}).empty());
    EXPECT_EQ(std::vector<int>{5}, engine->removedHandlers);
}

TEST_F(ScriptHandlerEntryTest, SchedulerStepsEntriesNewestFirstBeforePostedFunctions)
{
    Scheduler scheduler;
    int target = 0;
    scheduler.scheduleScriptFunc(1, 0.0f, false);
    scheduler.scheduleScriptFunc(2, 0.0f, false);
    scheduler.scheduleScriptFunc(3, 0.0f, true);
    clearPool();
    // Pausing a target does not reach script entries.
    scheduler.pauseTarget(&target);
    scheduler.pauseTarget(&scheduler);
    bool added = false;
    engine->onTick = [&](int handler) {
        if (handler == 1 && !added) {
            added = true;
            scheduler.scheduleScriptFunc(4, 0.0f, false);
        }
    };
    size_t ticksBeforePosted = 0;
    scheduler.update(0.0f);
    scheduler.performFunctionInGxThread([&] { ticksBeforePosted = engine->ticks.size(); });
    EXPECT_EQ((std::vector<Tick>{{1, 2, 0.25f}, {1, 1, 0.25f}}), run(scheduler, {0.25f}));
    EXPECT_EQ(2u, ticksBeforePosted);
    // Entry 4, added during the phase, is first stepped (started) by the next update.
    EXPECT_EQ((std::vector<Tick>{{1, 2, 0.25f}, {1, 1, 0.25f}, {2, 4, 0.25f}, {2, 2, 0.25f}, {2, 1, 0.25f}}),
              run(scheduler, {0.25f, 0.25f}));
}

} // namespace
} // namespace gx

namespace gx {
namespace {

TEST_F(ScriptHandlerEntryTest, DroppingAllScriptEntriesReleasesHandlersAtOnce)
{
    Scheduler scheduler;
    scheduler.scheduleScriptFunc(21, 0.0f, false);
    scheduler.scheduleScriptFunc(22, 0.5f, true);
    clearPool();

    // Released now, while the engine that owns the handlers is still installed.
    scheduler.unscheduleAllScriptEntries();
    EXPECT_EQ((std::vector<int>{21, 22}), engine->removedHandlers);

    scheduler.update(1.0f);
    EXPECT_TRUE(engine->ticks.empty());
}

} // namespace
} // namespace gx

namespace gx {
namespace {

// Entries dropped from between survivors leave their slots to the next read, and a tick that adds an entry reads
// the list mid-walk: the survivors still tick once each, newest first, and the drops go in the walk's order.
TEST_F(ScriptHandlerEntryTest, DroppingEntriesBetweenSurvivorsKeepsTheWalk)
{
    Scheduler scheduler;
    std::vector<int> ids;
    for (int handler = 1; handler <= 8; ++handler)
        ids.push_back(scheduler.scheduleScriptFunc(handler, 0.0f, false));
    clearPool();
    scheduler.update(0.0f);

    for (int handler : {2, 4, 6})
        scheduler.unscheduleScriptEntry(ids[static_cast<size_t>(handler - 1)]);
    bool hooked = false;
    engine->onTick = [&](int handler) {
        if (handler != 5 || hooked)
            return;
        hooked = true;
        // Added behind the walk, closing the slot 6 left; 3 is marked before the walk reaches it.
        scheduler.scheduleScriptFunc(9, 0.0f, false);
        scheduler.unscheduleScriptEntry(ids[2]);
    };
    EXPECT_EQ((std::vector<Tick>{{1, 8, 0.1f}, {1, 7, 0.1f}, {1, 5, 0.1f}, {1, 1, 0.1f}}),
              run(scheduler, {0.1f}));
    EXPECT_EQ((std::vector<int>{6, 4, 3, 2}), engine->removedHandlers);
    clearPool();

    // Entry 9 starts with the next update and ticks from the one after.
    EXPECT_EQ((std::vector<Tick>{{1, 8, 0.1f}, {1, 7, 0.1f}, {1, 5, 0.1f}, {1, 1, 0.1f}, {2, 9, 0.1f}, {2, 8, 0.1f},
                                 {2, 7, 0.1f}, {2, 5, 0.1f}, {2, 1, 0.1f}}),
              run(scheduler, {0.1f, 0.1f}));
    scheduler.unscheduleScriptEntry(ids[0]);
    scheduler.unscheduleScriptEntry(ids[7]);
    run(scheduler, {0.1f});
    EXPECT_EQ((std::vector<int>{6, 4, 3, 2, 8, 1}), engine->removedHandlers);
}

} // namespace
} // namespace gx
