#include "gx/files/file_utils.h"
#include "gx/runtime/async_task_pool.h"
#include "gx/runtime/autorelease_pool.h"
#include "gx/runtime/console.h"
#include "gx/runtime/director.h"
#include "gx/runtime/internal/pool_arenas.h"
#include "gx/runtime/log.h"
#include "gx/runtime/memory_pool.h"
#include "gx/runtime/scheduler.h"
#include "gx/runtime/script_engine_manager.h"
#include "gx/runtime/script_event.h"
#include "tests/files/file_test_support.h"
#include "tests/support/console_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_script_engine.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

// ---- Memory pool

// A request the large region cannot hold must never come back as one of its units: rounding such a size up
// wrapped to zero units, and unit 0 was handed out while its owner still held it.
TEST(Regression, Issue13_LargeRegionRefusesSizesAboveItself)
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

// The ticking entry (and its timer, which still runs) outlives its tick; the others go at once.
TEST(Regression, Issue13_ClearingScriptEntriesInsideATickKeepsTheTickingOne)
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
        EXPECT_EQ(engine->removedDuringTick, std::vector<int>{1});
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
TEST(Regression, Issue13_TimerWhoseDestructionUnschedulesItsTarget)
{
    struct Unscheduler {
        Scheduler* scheduler;
        void* target;
        ~Unscheduler() { scheduler->unscheduleAllForTarget(target); }
    };
    enum class Removal { Unschedule, UnscheduleFromAnotherTimer, UnscheduleAllForTarget };
    for (Removal removal : {Removal::Unschedule, Removal::UnscheduleFromAnotherTimer, Removal::UnscheduleAllForTarget}) {
        SCOPED_TRACE(static_cast<int>(removal));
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

// A scheduler that reports its destruction.
class WatchedScheduler : public Scheduler
{
public:
    explicit WatchedScheduler(bool* destroyed) : m_destroyed(destroyed) {}
    ~WatchedScheduler() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

// A callback may install another scheduler while the director's runs its update; the running one lives on
// until the frame's autorelease pool is drained.
TEST(Regression, Issue13_SchedulerReplacedFromItsOwnUpdateLivesUntilTheFrameEnds)
{
    Director* director = Director::getInstance();
    Scheduler* original = director->getScheduler();
    original->retain();
    bool destroyed = false;
    auto* running = new WatchedScheduler(&destroyed);
    director->setScheduler(running);
    running->release();
    drainPool();

    int target = 0;
    bool destroyedInCallback = true;
    running->schedulePerFrame(
        [&](float) {
            director->setScheduler(original);
            destroyedInCallback = destroyed;
        },
        &target, 0, false);
    running->update(0.016f);
    EXPECT_FALSE(destroyedInCallback);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(director->getScheduler(), original);
    drainPool();
    EXPECT_TRUE(destroyed);
    original->release();
}

// ---- Assertions

// The script engine's state belongs to the main thread: a worker's failed check is logged, never offered.
TEST(Regression, Issue13_AssertsFromOtherThreadsAreOnlyLogged)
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

// ---- Console

// A command run on the main thread answers its own client, even when that client has left and the number of
// its socket now names another client.
TEST(Regression, Issue13_MainThreadCommandNeverAnswersAnotherClient)
{
    test::TempDir writable;
    FileUtils* files = FileUtils::getInstance();
    const std::string previousWritable = files->getWritablePath();
    files->setWritablePath(writable.path());
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
    Console::setMainThreadPoster([&](std::function<void()> function) {
        std::lock_guard<std::mutex> lock(mutex);
        posted.push_back(std::move(function));
    });
    auto* console = new Console();
    // "fd" answers on the listener thread with the number of the client's socket there.
    console->addCommand(Console::Command("fd", "", [](int fd, const std::string&) {
        Console::Utility::printToConsole(fd, "%d\n", fd);
    }));
    Console::Command late("late", "", [](int fd, const std::string&) {
        Console::Utility::printToConsole(fd, "late reply\n");
    });
    late.setRunsOnMainThread(true);
    console->addCommand(late);
    int port = 0;
    ASSERT_TRUE(console->listenOnFileDescriptor(test::makeListener(&port)));

    auto socketOf = [](test::ConsoleClient& client) {
        client.send("fd\n");
        return std::atoi(client.readUntil("> ").c_str());
    };
    auto first = std::make_unique<test::ConsoleClient>(port);
    EXPECT_EQ(first->read(2), "> ");
    const int firstSocket = socketOf(*first);
    first->send("late\n");
    EXPECT_EQ(first->read(2), "> ");
    first.reset();
    // The listener closes the departed client's socket; its number is then free for the next one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::fcntl(firstSocket, F_GETFD) != -1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    test::ConsoleClient second(port);
    EXPECT_EQ(second.read(2), "> ");
    const int secondSocket = socketOf(second);
    ASSERT_EQ(secondSocket, firstSocket) << "the system did not reuse the number; nothing to show";

    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(posted.size(), 1u);
    }
    posted[0]();
    posted.clear();
    second.send("fd\n");
    EXPECT_EQ(second.readUntil("> "), std::to_string(secondSocket) + "\n> ");

    console->release();
    Console::setMainThreadPoster(nullptr);
    files->setWritablePath(previousWritable);
}

// ---- Reaching the main thread from others

// Installs a scheduler of the test's in the director for the life of the guard.
class SchedulerSwap
{
public:
    explicit SchedulerSwap(Scheduler* scheduler) : m_previous(Director::getInstance()->getScheduler())
    {
        m_previous->retain();
        Director::getInstance()->setScheduler(scheduler);
    }
    ~SchedulerSwap()
    {
        Director::getInstance()->setScheduler(m_previous);
        m_previous->release();
        drainPool();
    }

private:
    Scheduler* m_previous;
};

// Waits for done, updating the scheduler the director runs now, as the main loop does.
template <class Done>
bool runFramesUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        Director::getInstance()->getScheduler()->update(0.0f);
        std::this_thread::yield();
    }
    return done();
}

// A task queued with a completion from another thread (a console command, an updater worker) takes no
// reference on the main thread's scheduler there, and its completion runs on the main thread.
TEST(Regression, Issue13_TaskQueuedOffTheMainThreadTakesNoSchedulerReference)
{
    auto* first = new Scheduler();
    SchedulerSwap swap(first);
    first->release();
    drainPool();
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
    Director::getInstance()->setScheduler(second);
    second->release();
    drainPool();
    open.store(true);
    EXPECT_TRUE(runFramesUntil([&] { return completed; }));
    EXPECT_EQ(completedOn, std::this_thread::get_id());
}

// The console's listener reaches the main thread without reading the director, which the main thread changes
// as it likes (the race shows under ThreadSanitizer).
TEST(Regression, Issue13_ConsoleCommandsReachTheMainThreadWhileItsSchedulerChanges)
{
    test::TempDir writable;
    FileUtils* files = FileUtils::getInstance();
    const std::string previousWritable = files->getWritablePath();
    files->setWritablePath(writable.path());
    Scheduler* schedulers[2] = {new Scheduler(), new Scheduler()};
    SchedulerSwap swap(schedulers[0]);

    constexpr int kPings = 50;
    int pings = 0;
    bool allOnMainThread = true;
    auto* console = new Console();
    Console::Command ping("ping", "", [&](int, const std::string&) {
        ++pings;
        allOnMainThread = allOnMainThread && detail::isMainThread();
    });
    ping.setRunsOnMainThread(true);
    console->addCommand(ping);
    int port = 0;
    ASSERT_TRUE(console->listenOnFileDescriptor(test::makeListener(&port)));

    std::thread client([port] {
        test::ConsoleClient connection(port);
        connection.read(2);
        for (int i = 0; i < kPings; ++i) {
            connection.send("ping\n");
            connection.read(2);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int frame = 0; pings < kPings && std::chrono::steady_clock::now() < deadline; ++frame) {
        Director::getInstance()->setScheduler(schedulers[frame % 2]);
        for (Scheduler* scheduler : schedulers)
            scheduler->update(0.0f);
        drainPool();
    }
    client.join();
    EXPECT_EQ(pings, kPings);
    EXPECT_TRUE(allOnMainThread);

    console->release();
    for (Scheduler* scheduler : schedulers)
        scheduler->release();
    files->setWritablePath(previousWritable);
}

} // namespace
} // namespace gx
