#include "gx/files/file_utils.h"
#include "gx/renderer/internal/texture_loading.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/services/console.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/pump_until.h"
#include "tests/support/console_client.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

void drainPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// ---- Director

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
TEST(Regression, SchedulerReplacedFromItsOwnUpdateLivesUntilTheFrameEnds)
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

// A purge destroyed the file layer while a texture loading thread could still be reading through it; the thread then
// read through a fresh, unconfigured one (or a dangling one). The threads are stopped before the file layer goes.
TEST(Regression, PurgeStopsTextureLoadsBeforeTheFileLayerGoes)
{
    test::HeadlessGL gl(4, 4);
    ASSERT_TRUE(gl.isValid());
    test::TempDir dir;
    const test::Bytes png = test::encodePng(1, 1, test::PngColour::Rgba, {255, 255, 255, 255});
    dir.write("a.png", std::string(png.begin(), png.end()));
    int exits = 0;
    Director::setExitHook([&exits] { ++exits; });
    Director* director = Director::getInstance();
    FileUtils::getInstance()->addSearchPath(dir.path());

    // The loading thread waits in the hook until released, then looks at the file layer it is about to read through.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool configuredLayer = false;
    detail::setTextureLoadHook([&](const std::string&) {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        const std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
        configuredLayer = std::find(paths.begin(), paths.end(), dir.path()) != paths.end();
    });
    director->getTextureCache()->addImageAsync("a.png", nullptr);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return entered; }));
    }
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    });
    director->end();
    director->mainLoop();
    releaser.join();
    detail::setTextureLoadHook(nullptr);
    Director::setExitHook(nullptr);

    EXPECT_EQ(1, exits);
    EXPECT_TRUE(configuredLayer);
    FileUtils::destroyInstance();
}

// ---- Console

// A command run on the main thread answers its own client, even when that client has left and the number of
// its socket now names another client.
TEST(Regression, MainThreadCommandNeverAnswersAnotherClient)
{
    test::TempDir writable;
    const test::ScopedWritablePath writablePath(writable.path());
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
}

// ---- Reaching the main thread from the console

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

// The console's listener reaches the main thread without reading the director, which the main thread changes
// as it likes (the race shows under ThreadSanitizer).
TEST(Regression, ConsoleCommandsReachTheMainThreadWhileItsSchedulerChanges)
{
    test::TempDir writable;
    const test::ScopedWritablePath writablePath(writable.path());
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
    int frame = 0;
    test::Pump swapping{[&] {
        Director::getInstance()->setScheduler(schedulers[frame++ % 2]);
        for (Scheduler* scheduler : schedulers)
            scheduler->update(0.0f);
        drainPool();
    }};
    swapping.timeout = std::chrono::seconds(10);
    swapping.pause = std::chrono::milliseconds(0);
    test::pumpUntil(swapping, [&] { return pings >= kPings; });
    client.join();
    EXPECT_EQ(pings, kPings);
    EXPECT_TRUE(allOnMainThread);

    console->release();
    for (Scheduler* scheduler : schedulers)
        scheduler->release();
}

} // namespace
} // namespace gx
