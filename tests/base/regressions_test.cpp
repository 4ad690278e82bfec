#include "gx/base/async_task_pool.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/internal/pool_arenas.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "gx/base/vector.h"
#include "tests/support/base/counting_ref.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/pump_until.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gx {
namespace {

// ---- Memory pool

// A request the large region cannot hold must never come back as one of its units: rounding such a size up
// wrapped to zero units, and unit 0 was handed out while its owner still held it.
TEST(Regression, LargeRegionRefusesSizesAboveItself)
{
    constexpr size_t kUnit = 4096;
    constexpr uint32_t kUnits = 4;
    constexpr size_t kRegion = kUnit * kUnits;
    struct Case {
        const char* name;
        size_t size;
        bool growBuddyBlock;
        bool served;
    };
    const Case cases[] = {
        {"SIZE_MAX", SIZE_MAX, false, false},
        {"SIZE_MAX - 1", SIZE_MAX - 1, false, false},
        {"region + 1", kRegion + 1, false, true},
        {"buddy block grown to SIZE_MAX", SIZE_MAX, true, false},
        {"buddy block grown to SIZE_MAX - 1", SIZE_MAX - 1, true, false},
        {"buddy block grown to region + 1", kRegion + 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detail::PoolSizes sizes;
        sizes.buddyTopLevel = 12;
        sizes.largeUnits = kUnits;
        sizes.largeUnitSize = kUnit;
        detail::PoolArenas pool(sizes);
        void* owner = pool.allocate(kUnit);
        ASSERT_EQ(pool.describe(owner).region, detail::PoolRegion::Large);
        ASSERT_EQ(pool.describe(owner).index, 0);
        const uint32_t mask = pool.largeFreeMask();

        void* buddy = nullptr;
        void* result = nullptr;
        if (c.growBuddyBlock) {
            buddy = pool.allocate(100);
            ASSERT_EQ(pool.describe(buddy).region, detail::PoolRegion::Buddy);
            std::memset(buddy, 0x5A, 100);
            result = pool.reallocate(buddy, c.size);
        } else {
            result = pool.allocate(c.size);
        }
        EXPECT_EQ(result != nullptr, c.served);
        if (result) {
            EXPECT_EQ(pool.describe(result).region, detail::PoolRegion::System);
        } else if (buddy) {
            EXPECT_EQ(pool.describe(buddy).region, detail::PoolRegion::Buddy) << "a failed grow keeps the block";
            EXPECT_EQ(static_cast<unsigned char*>(buddy)[99], 0x5A);
            pool.free(buddy);
        }
        EXPECT_EQ(pool.largeFreeMask(), mask);
        EXPECT_EQ(pool.largeRunLength(0), 1);
        pool.free(result);
        pool.free(owner);
        EXPECT_EQ(pool.largeFreeMask(), 0xFu) << "the owner's free returns its unit";
        EXPECT_EQ(pool.largeBytesInUse(), 0u);
    }
#if !defined(GX_SYSTEM_ALLOCATOR)
    EXPECT_EQ(MemoryPool::allocate(SIZE_MAX), nullptr);
#endif
}

// ---- Scheduler

void drainPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Clears every script entry from inside the tick it delivers, and notes which handlers were gone by then.
class ClearingScriptEngine : public test::RecordingScriptEngine
{
public:
    int sendEvent(ScriptEvent* event) override
    {
        const int result = RecordingScriptEngine::sendEvent(event);
        if (scheduler && event->type == kScheduleEvent) {
            scheduler->unscheduleAllScriptEntries();
            removedDuringTick = removedHandlers;
        }
        return result;
    }

    Scheduler* scheduler = nullptr;
    std::vector<int> removedDuringTick;
};

// The ticking entry (and its timer, which still runs) outlives its tick; the update is a turn, so the others go when
// it ends too.
TEST(Regression, ClearingScriptEntriesInsideATickKeepsTheTickingOne)
{
    auto* engine = new ClearingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    {
        Scheduler scheduler;
        scheduler.scheduleScriptFunc(1, 0.0f, false);
        scheduler.scheduleScriptFunc(2, 0.0f, false);
        drainPool();
        scheduler.update(0.0f);  // starts both timers

        engine->scheduler = &scheduler;
        scheduler.update(0.1f);  // entries tick from the last: 2 clears everything
        engine->scheduler = nullptr;
        EXPECT_TRUE(engine->removedDuringTick.empty());
        EXPECT_EQ(engine->removedHandlers, (std::vector<int>{1, 2}));
        ASSERT_EQ(engine->ticks.size(), 1u);
        EXPECT_EQ(engine->ticks[0].handler, 2);

        scheduler.update(0.1f);
        EXPECT_EQ(engine->ticks.size(), 1u);
    }
    ScriptEngineManager::destroyInstance();
}

// Unscheduling releases a timer whose callback's destruction unschedules the same target again; the
// target's record must not be used after that release dropped it.
TEST(Regression, TimerWhoseDestructionUnschedulesItsTarget)
{
    struct Unscheduler {
        Scheduler* scheduler;
        void* target;
        ~Unscheduler() { scheduler->unscheduleAllForTarget(target); }
    };
    enum class Removal { Unschedule, UnscheduleFromAnotherTimer, UnscheduleAllForTarget };
    const std::pair<Removal, const char*> cases[] = {
        {Removal::Unschedule, "unschedule"},
        {Removal::UnscheduleFromAnotherTimer, "unschedule from another target's timer"},
        {Removal::UnscheduleAllForTarget, "unscheduleAllForTarget"},
    };
    for (const auto& [removal, name] : cases) {
        SCOPED_TRACE(name);
        Scheduler scheduler;
        int target = 0;
        int other = 0;
        auto guard = std::make_shared<Unscheduler>(Unscheduler{&scheduler, &target});
        scheduler.schedule([guard](float) {}, &target, 10.0f, false, "a");
        scheduler.schedule([](float) {}, &target, 10.0f, false, "b");
        guard.reset();
        switch (removal) {
        case Removal::Unschedule:
            scheduler.unschedule("b", &target);
            scheduler.unschedule("a", &target);
            break;
        case Removal::UnscheduleFromAnotherTimer:
            scheduler.unschedule("b", &target);
            scheduler.schedule([&](float) { scheduler.unschedule("a", &target); }, &other, 0.0f, false, "x");
            scheduler.update(0.0f);
            scheduler.update(0.1f);
            break;
        case Removal::UnscheduleAllForTarget:
            scheduler.unscheduleAllForTarget(&target);
            break;
        }
        EXPECT_FALSE(scheduler.isScheduled("a", &target));
        EXPECT_FALSE(scheduler.isScheduled("b", &target));

        // The target can be scheduled again and its timer runs.
        int fired = 0;
        scheduler.schedule([&](float) { ++fired; }, &target, 0.0f, false, "c");
        scheduler.update(0.0f);
        scheduler.update(0.1f);
        EXPECT_EQ(fired, 1);
    }
}

// ---- Assertions

// The script engine's state belongs to the main thread: a worker's failed check is logged, never offered.
TEST(Regression, AssertsFromOtherThreadsAreOnlyLogged)
{
    test::LogCapture log;
    test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
    engine->takeAsserts = true;
    std::thread([] { GX_ASSERT(false, "from a worker"); }).join();
    GX_ASSERT(false, "from the main thread");
    EXPECT_EQ(engine->asserts, std::vector<std::string>{"from the main thread"});
    EXPECT_EQ(log.text(), "Assert failed: from a worker\n");
    ScriptEngineManager::destroyInstance();
}

// ---- Reaching the main thread from others

// A task queued with a completion from another thread (a console command, an updater worker) takes no
// reference on the main thread's scheduler there; its completion runs on the main thread, through the scheduler
// the main thread updates when the task ends.
TEST(Regression, TaskQueuedOffTheMainThreadTakesNoSchedulerReference)
{
    auto* first = new Scheduler();
    detail::setMainThreadScheduler(first);
    const unsigned int references = first->getReferenceCount();

    AsyncTaskPool pool;
    std::atomic<bool> open{false};
    bool completed = false;
    std::thread::id completedOn;
    std::thread([&] {
        pool.enqueue(
            AsyncTaskPool::TaskType::FILE_IO,
            [&](void*) {
                completed = true;
                completedOn = std::this_thread::get_id();
            },
            nullptr,
            [&] {
                while (!open.load())
                    std::this_thread::yield();
            });
    }).join();
    EXPECT_EQ(first->getReferenceCount(), references);

    // A script installs another scheduler while the task runs.
    auto* second = new Scheduler();
    detail::setMainThreadScheduler(second);
    open.store(true);
    const test::Pump pump{[second] { second->update(0.0f); }, std::chrono::seconds(10), std::chrono::milliseconds(0)};
    if (!completed)
        test::pumpUntil(pump, [&] { return completed; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(completedOn, std::this_thread::get_id());

    detail::setMainThreadScheduler(nullptr);
    first->release();
    second->release();
    drainPool();
}

// Removals that leave their slots until the next read by position: every reader but slotCount/slotAt sees the
// sequence as if each removal had closed its gap at once, and each object goes when it is removed.
TEST(Regression, Issue148_ErasedSlotsAreInvisibleAndObjectsGoAtOnce)
{
    test::CountingRef::deaths().clear();
    {
        Vector<test::CountingRef*> items;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            auto* item = new test::CountingRef(name);
            items.pushBack(item);
            item->release();
        }
        const auto names = [](const Vector<test::CountingRef*>& v) {
            std::string text;
            for (test::CountingRef* item : v)
                text += item->name();
            return text;
        };
        items.eraseLater(1);
        items.eraseLater(3);
        EXPECT_EQ(test::CountingRef::deaths(), (std::vector<std::string>{"b", "d"}));
        EXPECT_EQ(items.size(), 3u);
        EXPECT_EQ(items.slotCount(), 5u) << "slots stay until a read by position";
        EXPECT_EQ(items.slotAt(1), nullptr);
        EXPECT_EQ(items.slotAt(4)->name(), "e");
        EXPECT_EQ(items.slotAt(9), nullptr);

        auto* f = new test::CountingRef("f");
        items.pushBack(f);
        f->release();
        EXPECT_EQ(items.size(), 4u);
        const Vector<test::CountingRef*> copy = items;
        EXPECT_EQ(names(copy), "acef");
        EXPECT_EQ(items.at(1)->name(), "c") << "the read closed the gaps";
        EXPECT_EQ(items.slotCount(), 4u);
        EXPECT_EQ(items.getIndex(f), 3);

        items.eraseLater(0);
        EXPECT_EQ(items.front()->name(), "c");
        items.eraseLater(items.slotCount() - 1);
        EXPECT_EQ(items.back()->name(), "e");
        items.eraseLater(0);
        items.eraseLater(1);
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(names(items), "");
        EXPECT_EQ(test::CountingRef::deaths(), (std::vector<std::string>{"b", "d"}))
            << "the copy still holds a, c, e and f";
    }
    EXPECT_EQ(test::CountingRef::deaths().size(), 6u);
}

// Script entries are found by id while they are listed, and never after the update dropped them.
TEST(Regression, Issue148_ScriptEntriesAreFoundByIdWhileListed)
{
    test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
    {
        Scheduler scheduler;
        const int first = scheduler.scheduleScriptFunc(1, 0.0f, false);
        const int second = scheduler.scheduleScriptFunc(2, 0.0f, false);
        const int third = scheduler.scheduleScriptFunc(3, 0.0f, false);
        drainPool();
        scheduler.update(0.0f);

        scheduler.unscheduleScriptEntry(second);
        scheduler.unscheduleScriptEntry(second);
        scheduler.unscheduleScriptEntry(third + 100);
        engine->ticks.clear();
        scheduler.update(0.1f);
        EXPECT_EQ(engine->removedHandlers, std::vector<int>{2});
        ASSERT_EQ(engine->ticks.size(), 2u);
        EXPECT_EQ(engine->ticks[0].handler, 3) << "entries still run from the last to the first";
        EXPECT_EQ(engine->ticks[1].handler, 1);

        scheduler.unscheduleAllScriptEntries();
        const int fourth = scheduler.scheduleScriptFunc(4, 0.0f, false);
        scheduler.unscheduleScriptEntry(first);
        scheduler.unscheduleScriptEntry(fourth);
        drainPool();
        scheduler.update(0.1f);
        EXPECT_EQ(engine->removedHandlers, (std::vector<int>{2, 1, 3, 4}));
    }
    ScriptEngineManager::destroyInstance();
}

// Per-frame updates run by priority, then in the order they were scheduled, whichever entries came and went.
TEST(Regression, Issue148_PerFramePrioritiesKeepTheirOrderAcrossRemovals)
{
    Scheduler scheduler;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<int>> targets;
    std::vector<std::string> names;
    const auto add = [&](const std::string& name, int priority) {
        targets.push_back(std::make_unique<int>(0));
        names.push_back(name);
        scheduler.schedulePerFrame([&log, name](float) { log.push_back(name); }, targets.back().get(), priority,
                                   false);
    };
    const auto target = [&](const std::string& name) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return targets[i].get();
        }
        return static_cast<int*>(nullptr);
    };
    const auto frame = [&] {
        log.clear();
        scheduler.update(0.0f);
        std::string text;
        for (const std::string& name : log)
            text += name + " ";
        return text;
    };
    for (const auto& [name, priority] : std::vector<std::pair<std::string, int>>{
             {"p5a", 5}, {"n3a", -3}, {"p5b", 5}, {"p1", 1}, {"n3b", -3}, {"z", 0}, {"p2", 2}, {"n9", -9}})
        add(name, priority);
    EXPECT_EQ(frame(), "n9 n3a n3b z p1 p2 p5a p5b ");

    // The last of a priority goes, then the only one of another; newcomers land behind their equals.
    scheduler.unscheduleUpdate(target("p5b"));
    scheduler.unscheduleUpdate(target("p2"));
    scheduler.unscheduleUpdate(target("n3a"));
    add("p5c", 5);
    add("p2b", 2);
    add("n3c", -3);
    add("p3", 3);
    EXPECT_EQ(frame(), "n9 n3b n3c z p1 p2b p3 p5a p5c ");

    // Removed and added inside the walk: the removal is deferred, the insertion is seen by this walk.
    scheduler.unscheduleUpdate(target("p3"));
    targets.push_back(std::make_unique<int>(0));
    names.push_back("p4");
    scheduler.schedulePerFrame(
        [&](float) {
            log.push_back("p4");
            scheduler.unscheduleUpdate(target("p5a"));
            if (!target("p4b"))
                add("p4b", 4);
        },
        targets.back().get(), 4, false);
    EXPECT_EQ(frame(), "n9 n3b n3c z p1 p2b p4 p4b p5c ");
    EXPECT_EQ(frame(), "n9 n3b n3c z p1 p2b p4 p4b p5c ");
}

// A counted target whose scheduled call drops its last reference (a bullet removing itself from its own update)
// was freed while the call still ran: the rest of the call read freed memory. The scheduler holds the target across
// each per-frame update and member-function timer; the target goes when the call is over.
TEST(Regression, Issue164_AScheduledTargetOutlivesItsOwnCall)
{
    class Bullet : public Ref
    {
    public:
        Bullet(Scheduler* scheduler, bool* gone) : m_scheduler(scheduler), m_gone(gone) {}
        ~Bullet() override
        {
            m_scheduler->unscheduleAllForTarget(this);
            *m_gone = true;
        }
        // The last reference goes first, then the call goes on with the object.
        void update(float) { step(); }
        void tick(float) { step(); }

    private:
        void step()
        {
            release();
            ++m_steps;
        }
        Scheduler* m_scheduler;
        bool* m_gone;
        int m_steps = 0;
    };
    enum class Road { PerFrame, NegativePriority, Timer };
    const std::pair<Road, const char*> cases[] = {
        {Road::PerFrame, "per-frame update"},
        {Road::NegativePriority, "per-frame update at a negative priority"},
        {Road::Timer, "member-function timer"},
    };
    for (const auto& [road, what] : cases) {
        SCOPED_TRACE(what);
        Scheduler scheduler;
        bool gone = false;
        auto* bullet = new Bullet(&scheduler, &gone);
        if (road == Road::Timer)
            scheduler.schedule(static_cast<ScheduleSelector>(&Bullet::tick), bullet, 0.0f, false);
        else
            scheduler.scheduleUpdate(bullet, road == Road::PerFrame ? 0 : -3, false);
        scheduler.update(0.0f);
        scheduler.update(0.1f);
        EXPECT_TRUE(gone);
        // Nothing of it is left to call.
        scheduler.update(0.1f);
    }
}

} // namespace
} // namespace gx
