#include "gx/actions/action_instant.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/property_actions.h"
#include "gx/actions/targeted_action.h"
#include "gx/actions/transition_scene.h"
#include "gx/actions/transitions.h"
#include "gx/events/event_keyboard.h"
#include "gx/events/event_listener_touch.h"
#include "gx/files/file_utils.h"
#include "gx/renderer/internal/texture_loading.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/services/console.h"
#include "gx/director/director.h"
#include "gx/events/event_listener_custom.h"
#include "tests/support/screen_director.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/scene/scene.h"
#include "gx/director/scene_utils.h"
#include "gx/network/http_client.h"
#include "gx/network/http_request.h"
#include "gx/platform/gl_view.h"
#include "gx/renderer/custom_command.h"
#include "gx/base/async_task_pool.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/pump_until.h"
#include "tests/support/console_client.h"
#include "tests/support/director_test_access.h"
#include "tests/support/director_test_support.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"
#include "tests/network/network_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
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

// Holds a worker thread in the middle of its work until the director's purge is under way.
class PurgeGate
{
public:
    // On the worker: waits until the purge lets it go.
    void hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    // On the main thread: whether the worker got there in time.
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_held; });
    }
    // Purges the director, letting the worker go a moment after the purge starts waiting for it.
    void purge(Director* director)
    {
        std::thread releaser([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
            m_changed.notify_all();
        });
        director->end();
        director->mainLoop();
        releaser.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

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
    PurgeGate gate;
    bool configuredLayer = false;
    detail::setTextureLoadHook([&](const std::string&) {
        gate.hold();
        const std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
        configuredLayer = std::find(paths.begin(), paths.end(), dir.path()) != paths.end();
    });
    director->getTextureCache()->addImageAsync("a.png", nullptr);
    ASSERT_TRUE(gate.waitHeld());
    gate.purge(director);
    detail::setTextureLoadHook(nullptr);
    Director::setExitHook(nullptr);

    EXPECT_EQ(1, exits);
    EXPECT_TRUE(configuredLayer);
    FileUtils::destroyInstance();
}

// A node whose draw runs a function when the renderer reaches it, as a script's draw handler runs.
class DrawCallbackNode : public Node
{
public:
    static DrawCallbackNode* create(std::function<void()> onDraw)
    {
        auto* node = new DrawCallbackNode(std::move(onDraw));
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        m_command.init(getGlobalZOrder(), transform, flags);
        m_command.func = m_onDraw;
        renderer->addCommand(&m_command);
    }

private:
    explicit DrawCallbackNode(std::function<void()> onDraw) : m_onDraw(std::move(onDraw)) {}
    CustomCommand m_command;
    std::function<void()> m_onDraw;
};

// A node whose update runs a function first, as a script's update handler runs.
class UpdateCallbackNode : public Node
{
public:
    static UpdateCallbackNode* create(std::function<void()> onUpdate)
    {
        auto* node = new UpdateCallbackNode(std::move(onUpdate));
        node->init();
        node->autorelease();
        return node;
    }
    void update(float delta) override
    {
        m_onUpdate();
        Node::update(delta);
    }

private:
    explicit UpdateCallbackNode(std::function<void()> onUpdate) : m_onUpdate(std::move(onUpdate)) {}
    std::function<void()> m_onUpdate;
};

// A frame started from inside a frame (a draw handler calling drawScene, a capture's callback run by the after-draw
// event) switched scenes under the outer draw, which went on walking the cameras of the scene it freed. A frame
// started inside a frame is refused; and what a frame's handlers may still do, pop every scene or replace the
// notification node, frees nothing the frame is walking.
TEST(Regression, Issue159_AFrameStartedInsideAFrameIsRefusedAndWhatTheFrameWalksLives)
{
    test::HeadlessGL gl(64, 64);
    GX_REQUIRE_GL(gl.isValid());
    int exits = 0;
    Director::setExitHook([&exits] { ++exits; });
    test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
    Director* director = Director::getInstance();
    test::CallLog log;
    director->setOpenGLView(test::LoggingGLView::create(64.0f, 64.0f, &log));
    constexpr float kFrame = 1.0f / 60.0f;
    const std::string refused = "called from inside a frame";

    enum class Road
    {
        DrawHandler,
        AfterDraw,
        Update,
    };
    const struct
    {
        const char* what;
        Road road;
        // Run inside the frame with the scene to switch to.
        std::function<void(Scene* next)> act;
        bool refusal;
        // After the next frame: the scene switched to ("next"), the first one, none, or the director "ended".
        const char* runningAfter;
    } cases[] = {
        {"a draw handler replaces the scene and draws", Road::DrawHandler,
         [&](Scene* next) {
             director->replaceScene(next);
             director->drawScene();
         },
         true, "next"},
        {"a draw handler replaces the scene and runs a frame", Road::DrawHandler,
         [&](Scene* next) {
             director->replaceScene(next);
             director->mainLoop(kFrame);
         },
         true, "next"},
        {"a draw handler ends the director and runs a frame", Road::DrawHandler,
         [&](Scene*) {
             director->end();
             director->mainLoop();
         },
         true, "ended"},
        {"a draw handler pops every scene", Road::DrawHandler,
         [&](Scene*) { director->popToSceneStackLevel(0); }, false, "none"},
        {"an after-draw listener replaces the scene and draws", Road::AfterDraw,
         [&](Scene* next) {
             director->replaceScene(next);
             director->drawScene();
         },
         true, "next"},
        {"a function posted to the frame's update draws", Road::Update,
         [&](Scene*) { director->drawScene(); }, true, "first"},
    };
    for (const auto& c : cases) {
        engine->asserts.clear();
        Scene* first = Scene::create();
        Scene* next = Scene::create();
        next->retain();
        bool acted = false;
        const auto actOnce = [&] {
            if (!acted) {
                acted = true;
                c.act(next);
            }
        };
        EventListenerCustom* listener = nullptr;
        if (c.road == Road::DrawHandler)
            first->addChild(DrawCallbackNode::create(actOnce));
        else if (c.road == Road::AfterDraw)
            listener = director->getEventDispatcher()->addCustomEventListener("director_after_draw",
                                                                              [&](EventCustom*) { actOnce(); });
        else
            director->getScheduler()->performFunctionInGxThread(actOnce);
        director->runWithScene(first);
        drainPool();
        director->mainLoop(kFrame);
        EXPECT_TRUE(acted) << c.what;
        if (listener)
            director->getEventDispatcher()->removeEventListener(listener);
        const bool sawRefusal = std::any_of(engine->asserts.begin(), engine->asserts.end(),
                                            [&](const std::string& text) { return text.find(refused) != std::string::npos; });
        EXPECT_EQ(sawRefusal, c.refusal) << c.what;
        EXPECT_EQ(exits, 0) << c.what;
        // Only the director holds it now, if anything: a scene must not outlive the director it was made for.
        next->release();
        director->mainLoop(kFrame);
        std::string after = "ended";
        if (exits == 0) {
            const Scene* running = director->getRunningScene();
            after = running == next ? "next" : running == first ? "first" : running ? "other" : "none";
            director->popToSceneStackLevel(0);
        } else {
            // The director ended at the next frame, as asked: a fresh one for the next case.
            exits = 0;
            engine = test::RecordingScriptEngine::install();
            director = Director::getInstance();
            director->setOpenGLView(test::LoggingGLView::create(64.0f, 64.0f, &log));
        }
        EXPECT_EQ(after, c.runningAfter) << c.what;
        drainPool();
    }

    // The notification node's update handler replaces it: the node lives through its update and is not drawn.
    bool replaced = false;
    auto* notification = UpdateCallbackNode::create([&] {
        replaced = true;
        director->setNotificationNode(nullptr);
    });
    director->setNotificationNode(notification);
    drainPool();
    director->mainLoop(kFrame);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(director->getNotificationNode(), nullptr);

    drainPool();
    director->end();
    director->mainLoop();
    EXPECT_EQ(exits, 1);
    Director::setExitHook(nullptr);
}

// An enter or exit handler that popped every scene freed the scene the director was entering or leaving, in the
// middle of its calls (during a switch, a pop and the purge). The scene lives through its calls.
TEST(Regression, Issue159_AHandlerPoppingEverySceneFreesNoSceneInTheMiddleOfItsCalls)
{
    test::HeadlessGL gl(64, 64);
    GX_REQUIRE_GL(gl.isValid());
    int exits = 0;
    Director::setExitHook([&exits] { ++exits; });
    test::RecordingScriptEngine::install();
    Director* director = Director::getInstance();
    test::CallLog log;
    director->setOpenGLView(test::LoggingGLView::create(64.0f, 64.0f, &log));
    constexpr float kFrame = 1.0f / 60.0f;
    const auto popEverything = [&] { director->popToSceneStackLevel(0); };
    // A new child of the scene, whose handlers the case sets.
    const auto childOf = [](Scene* scene) {
        Node* child = Node::create();
        scene->addChild(child);
        return child;
    };

    const struct
    {
        const char* what;
        // Sets the handlers, then asks for what the next frame does (the test lets its reference to the second
        // scene go before that frame).
        std::function<void(Scene* first, Scene* second)> arrange;
        bool ends;
    } cases[] = {
        {"the scene left pops every scene as its exit starts",
         [&](Scene* first, Scene* second) {
             childOf(first)->setonExitTransitionDidStartCallback(popEverything);
             director->replaceScene(second);
         },
         false},
        {"the scene left pops every scene as it exits",
         [&](Scene* first, Scene* second) {
             childOf(first)->setOnExitCallback(popEverything);
             director->replaceScene(second);
         },
         false},
        {"the scene entered pops every scene as it enters",
         [&](Scene*, Scene* second) {
             childOf(second)->setOnEnterCallback(popEverything);
             director->replaceScene(second);
         },
         false},
        {"the scene popped pops every scene as it exits",
         [&](Scene*, Scene* second) {
             director->pushScene(second);
             director->mainLoop(kFrame);
             childOf(second)->setOnExitCallback(popEverything);
             director->getScheduler()->performFunctionInGxThread([&] { director->popToSceneStackLevel(1); });
         },
         false},
        {"the running scene pops every scene as the purge exits it",
         [&](Scene* first, Scene*) {
             childOf(first)->setOnExitCallback(popEverything);
             director->end();
         },
         true},
    };
    for (const auto& c : cases) {
        Scene* first = Scene::create();
        Scene* second = Scene::create();
        second->retain();
        director->runWithScene(first);
        drainPool();
        director->mainLoop(kFrame);
        c.arrange(first, second);
        second->release();
        drainPool();
        director->mainLoop(kFrame);
        EXPECT_EQ(exits, c.ends ? 1 : 0) << c.what;
        if (exits == 0) {
            director->mainLoop(kFrame);
            EXPECT_EQ(director->getRunningScene(), nullptr) << c.what;
            director->popToSceneStackLevel(0);
            drainPool();
        }
    }
    Director::setExitHook(nullptr);
}

// A task still running when the director was purged posted its completion, which held the scheduler it waited in
// for good: the leak check at exit reported both. And a response delivered as the purge came kept its records. What
// the purge leaves posted never runs, and lets go of what it holds.
TEST(Regression, Issue159_WorkPostedAsThePurgeComesLetsGoOfWhatItHolds)
{
    test::HeadlessGL gl(4, 4);
    ASSERT_TRUE(gl.isValid());
    int exits = 0;
    Director::setExitHook([&exits] { ++exits; });

    // A task the purge's stop of the pool waits for.
    Director* director = Director::getInstance();
    bool destroyed = false;
    auto* scheduler = new WatchedScheduler(&destroyed);
    director->setScheduler(scheduler);
    scheduler->release();
    drainPool();
    PurgeGate gate;
    bool completed = false;
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::FILE_IO, [&completed](void*) { completed = true; }, nullptr, [&gate] { gate.hold(); },
        scheduler);
    ASSERT_TRUE(gate.waitHeld());
    gate.purge(director);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(destroyed) << "the completion kept the scheduler alive";

    // A response posted before the purge: its request (and the callback's captures) go with it.
    director = Director::getInstance();
    auto marker = std::make_shared<int>(0);
    auto* request = new network::HttpRequest();
    request->setRequestType(network::HttpRequest::Type::GET);
    request->setUrl("http://127.0.0.1:" + std::to_string(test::unusedPort()) + "/");
    request->setResponseCallback([marker](network::HttpClient*, network::HttpResponse*) { ++*marker; });
    network::HttpClient* client = network::HttpClient::getInstance();
    client->sendImmediate(request);
    request->release();
    // Refused or cancelled, the response is posted before its thread ends.
    network::HttpClient::endRequests();
    ASSERT_EQ(client->getRunningRequestCount(), 0);
    director->end();
    director->mainLoop();
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(*marker, 0) << "delivered after the purge";
    EXPECT_EQ(marker.use_count(), 1) << "the request outlived the purge";
    Director::setExitHook(nullptr);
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

// Two things wait for the end of a drawn frame: a listener filed during a delivery (the after-draw cleanup files
// it) and a screen capture. In an idle scene the next drawn frame was up to a second away, so the events in between
// reached no one and the capture came late. Each now marks the frame dirty, so the next frame is drawn.
TEST(Regression, Issue169_WhatWaitsForADrawnFrameGetsTheNextFrameDrawn)
{
    char pattern[] = "/tmp/gx-idle-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const struct
    {
        const char* what;
        // Asks for the thing in an idle frame; true once it has happened.
        std::function<std::function<bool()>(EventDispatcher*)> ask;
    } cases[] = {
        {"a listener that files itself again from its own handler",
         [](EventDispatcher* dispatcher) -> std::function<bool()> {
             auto heard = std::make_shared<int>(0);
             auto once = std::make_shared<std::function<void()>>();
             *once = [dispatcher, heard, once] {
                 auto self = std::make_shared<EventListener*>(nullptr);
                 *self = dispatcher->addCustomEventListener("tick", [dispatcher, heard, once, self](EventCustom*) {
                     ++*heard;
                     dispatcher->removeEventListener(*self);
                     (*once)();
                 });
             };
             (*once)();
             EventCustom tick("tick");
             dispatcher->dispatchEvent(&tick);
             return [dispatcher, heard, once] {
                 EventCustom next("tick");
                 dispatcher->dispatchEvent(&next);
                 const bool both = *heard == 2;
                 dispatcher->removeCustomEventListeners("tick");
                 *once = nullptr;
                 return both;
             };
         }},
        {"a screen capture",
         [](EventDispatcher*) -> std::function<bool()> {
             auto saved = std::make_shared<int>(0);
             utils::captureScreen([saved](bool succeed, const std::string&) { *saved = succeed ? 1 : -1; },
                                  "idle.png");
             return [saved] {
                 test::Pump frames{[] { Director::getInstance()->mainLoop(1.0f / 60.0f); }};
                 frames.maxRounds = 5000;
                 return test::pumpUntil(frames, [saved] { return *saved != 0; }) && *saved == 1;
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScreenDirector screen(64.0f, 64.0f);
        GX_REQUIRE_GL(screen.isValid());
        Director* director = screen.director();
        const std::string savedWritablePath = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(folder);
        screen.run(Scene::create());
        // Into a run of skipped frames, some way from its drawn one.
        for (int i = 0; i < 20; ++i)
            director->mainLoop(1.0f / 60.0f);
        ASSERT_TRUE(director->isInDrawSkipping());
        const unsigned int drawn = director->getTotalFrames();

        const std::function<bool()> happened = c.ask(director->getEventDispatcher());
        director->mainLoop(1.0f / 60.0f);
        EXPECT_EQ(drawn + 1, director->getTotalFrames()) << "the next frame is drawn";
        EXPECT_TRUE(happened());
        FileUtils::getInstance()->setWritablePath(savedWritablePath);
    }
    std::filesystem::remove_all(folder);
}

// ---- Issue 174

// A node that runs a function first at one of its life-cycle calls, the first time only, as a script's handler
// runs at "enter", "exit", "exitTransitionStart", "cleanup" or "enterTransitionFinish".
class HandlerNode : public Node
{
public:
    enum class Call
    {
        Enter,
        Exit,
        ExitTransitionStart,
        Cleanup,
        EnterTransitionFinish,
    };
    static HandlerNode* create(Call call, std::function<void()> handler)
    {
        auto* node = new HandlerNode(call, std::move(handler));
        node->init();
        node->autorelease();
        return node;
    }
    void onEnter() override
    {
        Node::onEnter();
        run(Call::Enter);
    }
    void onExit() override
    {
        run(Call::Exit);
        Node::onExit();
    }
    void onExitTransitionDidStart() override
    {
        run(Call::ExitTransitionStart);
        Node::onExitTransitionDidStart();
    }
    void cleanup() override
    {
        run(Call::Cleanup);
        Node::cleanup();
    }
    void onEnterTransitionDidFinish() override
    {
        run(Call::EnterTransitionFinish);
        Node::onEnterTransitionDidFinish();
    }

private:
    HandlerNode(Call call, std::function<void()> handler) : m_call(call), m_handler(std::move(handler)) {}
    void run(Call call)
    {
        if (call != m_call || !m_handler)
            return;
        std::function<void()> handler = std::move(m_handler);
        m_handler = nullptr;
        handler();
    }
    Call m_call;
    std::function<void()> m_handler;
};

// Pops the scenes the stack holds, with a frame after each: only the last pop ends the game.
void expectTheStackHolds(test::SceneScript& script, int stacked)
{
    for (int i = 1; i < stacked; ++i)
        script.perform("pop frame");
    EXPECT_FALSE(Director::getInstance()->isEnding());
    script.perform("pop");
    EXPECT_TRUE(Director::getInstance()->isEnding()) << "the last pop ends the game";
}

// On a still screen (ten unmarked frames) the director draws about once a second, and scene changes switch only in
// a drawn frame: of the changes only a replace marked the frame, and a key did not mark it as a touch does. A BACK
// that popped a dialog left it up for a second, and the next BACK popped again. Each change and each key now marks
// the frame, which then switches.
TEST(Regression, Issue174_ASceneChangeOnAStillScreenSwitchesInTheNextFrame)
{
    const struct
    {
        const char* ask;
        // The scene running after the next frame; null: the one running before.
        const char* running;
    } cases[] = {
        {"push D", "D"},      {"replace D", "D"}, {"pop", "B"}, {"popTo 2", "B"}, {"popToRoot", "A"},
        {"key BACK", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ask);
        test::CallLog calls;
        test::ScreenDirector screen(64.0f, 64.0f);
        GX_REQUIRE_GL(screen.isValid());
        Director* director = screen.director();
        test::SceneScript script(&calls);
        script.perform("run A frame push B frame push C frame");
        for (int i = 0; i < 20; ++i)
            script.perform("frame");
        ASSERT_TRUE(director->isInDrawSkipping());
        const unsigned int drawn = director->getTotalFrames();

        if (std::string(c.ask) == "key BACK") {
            EventKeyboard back(EventKeyboard::KeyCode::KEY_BACK, true);
            director->getEventDispatcher()->dispatchEvent(&back);
        } else {
            script.perform(c.ask);
        }
        script.perform("frame");
        EXPECT_EQ(drawn + 1, director->getTotalFrames()) << "the next frame is drawn";
        EXPECT_EQ(director->getRunningScene(), script.scene(c.running ? c.running : "C"));
    }
}

// popToSceneStackLevel let the running scene go at once, so a replace asked after it in the same handler found no
// running scene and pushed instead: "quit to menu" from a pause screen left the game under the menu, and BACK on the
// menu brought it back. A change after a push cleaned the scene the push left on the stack. Changes asked together
// now apply as if each had had its frame, and every scene taken off the stack gets its exit and cleanup once.
TEST(Regression, Issue174_SceneChangesAskedTogetherApplyAsIfInOrder)
{
    const struct
    {
        const char* script;
        test::CallLog calls;
        const char* running;
        // How many scenes the stack holds: a pop from the last ends the game.
        int stacked;
    } cases[] = {
        {"run A frame push B frame popToRoot replace C frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "A.onExit", "B.onEnter",
          "B.onEnterTransitionDidFinish", "A.cleanup", "A.destroyed", "B.onExitTransitionDidStart", "B.onExit",
          "B.cleanup", "C.onEnter", "C.onEnterTransitionDidFinish", "B.destroyed"},
         "C",
         1},
        {"run A frame push B frame push C frame popTo 2 replace D frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "A.onExit", "B.onEnter",
          "B.onEnterTransitionDidFinish", "B.onExitTransitionDidStart", "B.onExit", "C.onEnter",
          "C.onEnterTransitionDidFinish", "B.cleanup", "B.destroyed", "C.onExitTransitionDidStart", "C.onExit",
          "C.cleanup", "D.onEnter", "D.onEnterTransitionDidFinish", "C.destroyed"},
         "D",
         2},
        {"run A frame push B frame popToRoot push C frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "A.onExit", "B.onEnter",
          "B.onEnterTransitionDidFinish", "B.onExitTransitionDidStart", "B.onExit", "B.cleanup", "C.onEnter",
          "C.onEnterTransitionDidFinish", "B.destroyed"},
         "C",
         2},
        {"run A frame push B frame push C frame popTo 2 push D frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "A.onExit", "B.onEnter",
          "B.onEnterTransitionDidFinish", "B.onExitTransitionDidStart", "B.onExit", "C.onEnter",
          "C.onEnterTransitionDidFinish", "C.onExitTransitionDidStart", "C.onExit", "C.cleanup", "D.onEnter",
          "D.onEnterTransitionDidFinish", "C.destroyed"},
         "D",
         3},
        // A replace before the first scene switched in replaces it, not pushes over it.
        {"run A replace B frame", {"A.cleanup", "B.onEnter", "B.onEnterTransitionDidFinish", "A.destroyed"}, "B", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        test::CallLog calls;
        test::ScreenDirector screen(64.0f, 64.0f);
        GX_REQUIRE_GL(screen.isValid());
        Director* director = screen.director();
        test::SceneScript script(&calls);

        script.perform(c.script);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(director->getRunningScene(), script.scene(c.running));
        expectTheStackHolds(script, c.stacked);
    }
}

// A reset ran the handlers of its scenes and its "director_reset" listeners after it had forgotten the next scene,
// and then emptied the stack: a scene one of them asked for stayed as the next scene after the stack let it go, and
// the next frame switched to it. A transition torn down before its hand-over never sent its incoming scene its exit
// and cleanup, and scenes under the top got no cleanup. Changes asked during the reset are dropped with one log line
// giving their count (#179: a line each), and every scene it tears down gets its exit and cleanup.
TEST(Regression, Issue174_ARestartEndsEverySceneAndDropsTheChangesItsHandlersAsk)
{
    const struct
    {
        const char* what;
        // Sets the scenes up, and maybe a handler that asks for changes (of scene X) during the reset.
        std::function<void(test::SceneScript&)> prepare;
        test::CallLog calls;
        // The one line the dropped changes give, or null.
        const char* dropped;
    } cases[] = {
        {"a director_reset listener that shows a scene",
         [](test::SceneScript& script) {
             script.perform("run A frame");
             Director::getInstance()->getEventDispatcher()->addCustomEventListener(
                 "director_reset", [&script](EventCustom*) { script.perform("replace X"); });
         },
         {"A.onExit", "A.cleanup", "A.destroyed", "X.destroyed"},
         "Director: a scene change asked while the director resets is dropped\n"},
        {"a director_reset listener that asks ten changes",
         [](test::SceneScript& script) {
             script.perform("run A frame");
             Director::getInstance()->getEventDispatcher()->addCustomEventListener(
                 "director_reset", [&script](EventCustom*) {
                     for (int i = 0; i < 5; ++i)
                         script.perform("push X pop");
                 });
         },
         {"A.onExit", "A.cleanup", "A.destroyed", "X.destroyed"},
         "Director: 10 scene changes asked while the director resets are dropped\n"},
        {"a scene's exit that pushes a scene, under which another waits",
         [](test::SceneScript& script) {
             script.perform("run A frame push B frame");
             script.scene("B")->addChild(
                 HandlerNode::create(HandlerNode::Call::Exit, [&script] { script.perform("push X pop"); }));
         },
         // Each scene goes as the last of the director's holds on it does, the top of the stack first (#191).
         {"B.onExit", "B.cleanup", "A.cleanup", "B.destroyed", "A.destroyed", "X.destroyed"},
         "Director: 2 scene changes asked while the director resets are dropped\n"},
        {"a transition that has not handed over",
         [](test::SceneScript& script) {
             script.perform("run A frame");
             Director::getInstance()->replaceScene(TransitionScene::create(0.5f, script.scene("B")));
             script.perform("frame");
         },
         // The transition lets go of the scene it leaves, then of the one it leads to (#191); ended before its
         // hand-over, it takes its incoming scene off with it, whose entry never finished (#198).
         {"A.onExit", "B.onExit", "A.cleanup", "B.cleanup", "B.destroyed", "A.destroyed"},
         nullptr},
        {"a pushed transition that has not handed over",
         [](test::SceneScript& script) {
             script.perform("run A frame");
             Director::getInstance()->pushScene(TransitionScene::create(0.5f, script.scene("B")));
             script.perform("frame");
         },
         {"A.onExit", "B.onExit", "B.cleanup", "A.cleanup", "B.destroyed", "A.destroyed"},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::CallLog calls;
        test::ScreenDirector screen(64.0f, 64.0f);
        GX_REQUIRE_GL(screen.isValid());
        Director* director = screen.director();
        test::SceneScript script(&calls);
        c.prepare(script);
        drainPool();
        calls.clear();
        test::LogCapture captured;

        director->restart();
        script.perform("frame frame");
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(director->getRunningScene(), nullptr);
        // Every line that says so, in full.
        std::string dropped;
        std::istringstream lines(captured.text());
        for (std::string line; std::getline(lines, line);) {
            if (line.find("asked while the director resets") != std::string::npos)
                dropped += line + "\n";
        }
        EXPECT_EQ(dropped, c.dropped ? c.dropped : "") << captured.text();
    }
}

// ---- Issue 179

// A scene change asked from a handler that a change runs (the cleanup of a scene it takes off, the exit of the scene
// its switch leaves) was applied at once, inside that change: the change then went on with a stack the handler had
// changed. A pop to the root cleaned the same scene up for ever when its cleanup pushed; a pop or a replace took the
// asked scene off instead of its own; a switch entered the asked scene in place of the one pending, which stayed on
// the stack never entered. Such a change now applies once the change that ran the handler is done, in the order
// asked, and no scene gets an exit or a cleanup twice.
TEST(Regression, Issue179_AChangeAskedFromAHandlerOfAChangeAppliesOnceThatChangeIsDone)
{
    using Call = HandlerNode::Call;
    const struct
    {
        const char* what;
        // The scenes before the change, the scene whose handler asks, at which call, and what it asks.
        const char* before;
        const char* handlerScene;
        Call call;
        const char* asked;
        // The change, with the frames that apply it and what it asked.
        const char* change;
        test::CallLog calls;
        const char* running;
        // How many scenes the stack holds.
        int stacked;
    } cases[] = {
        {"pop to the root: a cleanup pushes, then a replace", "run A frame push B frame push C frame push D frame",
         "C", Call::Cleanup, "push F", "popToRoot replace E frame",
         {"C.cleanup", "B.cleanup", "B.destroyed", "F.cleanup", "D.onExitTransitionDidStart", "D.onExit", "D.cleanup",
          "E.onEnter", "E.onEnterTransitionDidFinish", "D.destroyed", "F.destroyed"},
         "E", 2},
        {"pop to a level: a cleanup pops", "run A frame push B frame push C frame push D frame", "C", Call::Cleanup,
         "pop", "popTo 2 frame",
         {"C.cleanup", "B.cleanup", "B.destroyed", "D.onExitTransitionDidStart", "D.onExit", "D.cleanup", "A.onEnter",
          "A.onEnterTransitionDidFinish", "D.destroyed"},
         "A", 1},
        {"pop to a level: a cleanup replaces", "run A frame push B frame push C frame push D frame", "C",
         Call::Cleanup, "replace F", "popTo 2 frame",
         {"C.cleanup", "B.cleanup", "B.destroyed", "D.onExitTransitionDidStart", "D.onExit", "D.cleanup", "F.onEnter",
          "F.onEnterTransitionDidFinish", "D.destroyed"},
         "F", 2},
        {"pop to level 0: the running scene's cleanup pushes", "run A frame push B frame", "B", Call::Cleanup,
         "push F", "popTo 0 frame",
         {"A.cleanup", "A.destroyed", "B.onExit", "B.cleanup", "F.onEnter", "F.onEnterTransitionDidFinish"}, "F", 1},
        {"pop of a pending scene: its cleanup pushes", "run A frame", "B", Call::Cleanup, "push C",
         "push B pop frame",
         {"B.cleanup", "A.onExitTransitionDidStart", "A.onExit", "C.onEnter", "C.onEnterTransitionDidFinish"}, "C", 2},
        {"pop: the popped scene's cleanup at the switch replaces", "run A frame push B frame", "B", Call::Cleanup,
         "replace C", "pop frame frame",
         {"B.onExitTransitionDidStart", "B.onExit", "B.cleanup", "A.onEnter", "A.onEnterTransitionDidFinish",
          "A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "C.onEnter", "C.onEnterTransitionDidFinish",
          "A.destroyed"},
         "C", 1},
        {"replace of a pending scene: its cleanup pushes", "run A frame", "B", Call::Cleanup, "push D",
         "push B replace C frame",
         {"B.cleanup", "A.onExitTransitionDidStart", "A.onExit", "D.onEnter", "D.onEnterTransitionDidFinish"}, "D", 3},
        {"replace: the running scene's exit pushes", "run A frame", "A", Call::Exit, "push C", "replace B frame frame",
         {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "B.onEnter", "B.onEnterTransitionDidFinish",
          "B.onExitTransitionDidStart", "B.onExit", "C.onEnter", "C.onEnterTransitionDidFinish"},
         "C", 2},
        {"push: the running scene's exitTransitionStart pops", "run A frame", "A", Call::ExitTransitionStart, "pop",
         "push B frame frame",
         {"A.onExitTransitionDidStart", "A.onExit", "B.onEnter", "B.onEnterTransitionDidFinish",
          "B.onExitTransitionDidStart", "B.onExit", "B.cleanup", "A.onEnter", "A.onEnterTransitionDidFinish",
          "B.destroyed"},
         "A", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::CallLog calls;
        test::ScreenDirector screen(64.0f, 64.0f);
        GX_REQUIRE_GL(screen.isValid());
        Director* director = screen.director();
        // A purge the case did not ask for would end the test program as if it had passed.
        Director::setExitHook([] {
            std::fputs("the game ended before the case's last pop\n", stderr);
            std::_Exit(1);
        });
        test::SceneScript script(&calls);
        // Held, since the frames before the change empty the autorelease pool.
        Vector<Scene*> held;
        held.pushBack(script.scene(c.handlerScene));
        script.scene(c.handlerScene)
            ->addChild(HandlerNode::create(c.call, [&script, asked = std::string(c.asked)] { script.perform(asked); }));
        script.perform(c.before);
        calls.clear();

        script.perform(c.change);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(director->getRunningScene(), script.scene(c.running));
        expectTheStackHolds(script, c.stacked);
    }
}

// ---- Issue 185

// A node that counts its updates, as a kept level's hero runs its update and its actions.
class CountingNode : public Node
{
public:
    static CountingNode* create()
    {
        auto* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void update(float) override { ++updates; }
    int updates = 0;
};

// Each life of each scene: every enter followed by an exit, then one cleanup, after which only a new life's enter
// reaches it; the last life ended with its cleanup, also when it never entered.
void expectEachLifeEndedOnce(const test::CallLog& calls, std::initializer_list<const char*> names)
{
    for (const std::string name : names) {
        int enters = 0, exits = 0;
        bool ended = false, seen = false;
        for (const std::string& call : calls) {
            if (call.rfind(name + ".", 0) != 0 || call == name + ".destroyed")
                continue;
            seen = true;
            if (ended && call != name + ".onEnter")
                ADD_FAILURE() << name << " got " << call << " after its cleanup";
            if (call == name + ".onEnter") {
                ended = false;
                ++enters;
            }
            exits += call == name + ".onExit";
            if (call == name + ".cleanup") {
                EXPECT_EQ(enters, exits) << name << " is cleaned up while it runs";
                ended = true;
            }
        }
        EXPECT_EQ(enters, exits) << name;
        if (seen) {
            EXPECT_TRUE(ended) << name << "'s last life got no cleanup";
        }
    }
}

// The calls logged from the index on, destructions left out: they come as the turns end.
test::CallLog callsSince(const test::CallLog& calls, size_t from)
{
    test::CallLog since;
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i].find(".destroyed") == std::string::npos)
            since.push_back(calls[i]);
    }
    return since;
}

// Two fades to one kept scene asked in one pass (two fingers lifted together on "Play"): the first, replaced by the
// second before it ran, cleaned up its incoming scene (the director held it only as running or stacked), and the
// second then entered it cleaned up: no update and no action ran again. A change asked behind a transition asked but
// not yet run applied at once and buried the transition, which ran only when its scene came back. A scene now keeps
// its cleanup while anything the director will still run leads to it (the running scene, the stack, a transition
// there or pending, a change waiting or held back), and a change waits behind a transition asked before it as it
// waits behind one that runs. Each case runs after "run A frame"; G is kept (held, with a turning hero), and the fades
// are real ones, waited for until every change has switched.
TEST(Regression, Issue185_AKeptSceneIsNotCleanedUpWhileTheDirectorLeadsToItAndChangesWaitBehindATransitionAsked)
{
    using Call = HandlerNode::Call;
    const auto fade = [](test::SceneScript& script, const char* name) -> Scene* {
        return TransitionFade::create(0.1f, script.scene(name));
    };
    const auto both = [](test::CallLog a, const test::CallLog& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // B enters by a replace; its enterTransitionFinish, which the switch runs, asks the case's changes.
    const test::CallLog bEnters = {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "B.onEnter",
                                   "B.onEnterTransitionDidFinish"};
    const struct
    {
        const char* what;
        std::function<void(Director*, test::SceneScript&)> ask;
        // Whether B's enterTransitionFinish asks them, after "replace B".
        bool heldBack;
        test::CallLog calls;
        const char* running;
        // The scene a pop then shows, or null; and how many scenes the stack holds.
        const char* underneath;
        int stacked;
    } cases[] = {
        {"two fades to the kept scene",
         [&](Director* d, test::SceneScript& s) {
             d->replaceScene(fade(s, "G"));
             d->replaceScene(fade(s, "G"));
         },
         false, {"A.onExitTransitionDidStart", "G.onEnter", "A.onExit", "G.onEnterTransitionDidFinish", "A.cleanup"},
         "G", nullptr, 1},
        {"a fade and a plain replace to the kept scene",
         [&](Director* d, test::SceneScript& s) {
             d->replaceScene(fade(s, "G"));
             d->replaceScene(s.scene("G"));
         },
         // The replace takes the fade's place before it starts (#191).
         false, {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "G.onEnter", "G.onEnterTransitionDidFinish"},
         "G", nullptr, 1},
        {"a push then a replace of the kept scene",
         [](Director* d, test::SceneScript& s) {
             d->pushScene(s.scene("G"));
             d->replaceScene(s.scene("G"));
         },
         false, {"A.onExitTransitionDidStart", "A.onExit", "G.onEnter", "G.onEnterTransitionDidFinish"}, "G", "A", 2},
        {"a push then a fade replacing it to the kept scene",
         [&](Director* d, test::SceneScript& s) {
             d->pushScene(s.scene("G"));
             d->replaceScene(fade(s, "G"));
         },
         false, {"A.onExitTransitionDidStart", "G.onEnter", "A.onExit", "G.onEnterTransitionDidFinish"}, "G", "A", 2},
        {"two fades to the kept scene, from a held-back handler",
         [&](Director* d, test::SceneScript& s) {
             d->replaceScene(fade(s, "G"));
             d->replaceScene(fade(s, "G"));
         },
         true,
         both(bEnters, {"B.onExitTransitionDidStart", "G.onEnter", "B.onExit", "G.onEnterTransitionDidFinish",
                        "B.cleanup"}),
         "G", nullptr, 1},
        {"a fade then a push",
         [&](Director* d, test::SceneScript& s) {
             d->replaceScene(fade(s, "D"));
             d->pushScene(s.scene("E"));
         },
         false,
         {"A.onExitTransitionDidStart", "D.onEnter", "A.onExit", "D.onEnterTransitionDidFinish", "A.cleanup",
          "D.onExitTransitionDidStart", "D.onExit", "E.onEnter", "E.onEnterTransitionDidFinish"},
         "E", "D", 2},
        // The replace takes the fade's place before it starts (#191): D, which nothing else leads to, never enters.
        {"a fade then a replace",
         [&](Director* d, test::SceneScript& s) {
             d->replaceScene(fade(s, "D"));
             d->replaceScene(s.scene("E"));
         },
         false,
         {"D.cleanup", "A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "E.onEnter",
          "E.onEnterTransitionDidFinish"},
         "E", nullptr, 1},
        {"a fade, a fade away and a replace back to its scene",
         [&](Director* d, test::SceneScript& s) {
             d->replaceScene(fade(s, "D"));
             d->replaceScene(fade(s, "E"));
             d->replaceScene(s.scene("D"));
         },
         // Each replace takes the place of the fade before it (#191): when the second fade takes the first one's
         // place nothing leads to D, which gets its cleanup, and the replace then runs D as a new life.
         false,
         {"D.cleanup", "E.cleanup", "A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "D.onEnter",
          "D.onEnterTransitionDidFinish"},
         "D", nullptr, 1},
        {"a pushed fade then a pop",
         [&](Director* d, test::SceneScript& s) {
             d->pushScene(fade(s, "D"));
             d->popScene();
         },
         false,
         {"A.onExitTransitionDidStart", "D.onEnter", "A.onExit", "D.onEnterTransitionDidFinish",
          "D.onExitTransitionDidStart", "D.onExit", "D.cleanup", "A.onEnter", "A.onEnterTransitionDidFinish"},
         "A", nullptr, 1},
        {"two pushed fades",
         [&](Director* d, test::SceneScript& s) {
             d->pushScene(fade(s, "C"));
             d->pushScene(fade(s, "D"));
         },
         false,
         {"A.onExitTransitionDidStart", "C.onEnter", "A.onExit", "C.onEnterTransitionDidFinish",
          "C.onExitTransitionDidStart", "D.onEnter", "C.onExit", "D.onEnterTransitionDidFinish"},
         "D", "C", 3},
        {"a fade then a push, from a held-back handler",
         [&](Director* d, test::SceneScript& s) {
             d->replaceScene(fade(s, "D"));
             d->pushScene(s.scene("E"));
         },
         true,
         both(bEnters, {"B.onExitTransitionDidStart", "D.onEnter", "B.onExit", "D.onEnterTransitionDidFinish",
                        "B.cleanup", "D.onExitTransitionDidStart", "D.onExit", "E.onEnter",
                        "E.onEnterTransitionDidFinish"}),
         "E", "D", 2},
        {"a fade then a replace, from a held-back handler",
         [&](Director* d, test::SceneScript& s) {
             d->replaceScene(fade(s, "D"));
             d->replaceScene(s.scene("E"));
         },
         // Asked again once the switch is done, the replace takes the fade's place before it starts (#191).
         true,
         both(bEnters, {"D.cleanup", "B.onExitTransitionDidStart", "B.onExit", "B.cleanup", "E.onEnter",
                        "E.onEnterTransitionDidFinish"}),
         "E", nullptr, 1},
        {"a pushed fade then a pop, from a held-back handler",
         [&](Director* d, test::SceneScript& s) {
             d->pushScene(fade(s, "D"));
             d->popScene();
         },
         true,
         both(bEnters, {"B.onExitTransitionDidStart", "D.onEnter", "B.onExit", "D.onEnterTransitionDidFinish",
                        "D.onExitTransitionDidStart", "D.onExit", "D.cleanup", "B.onEnter",
                        "B.onEnterTransitionDidFinish"}),
         "B", nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::CallLog calls; // outlives the director, whose end gives the scenes their last calls
        {
            test::ScreenDirector screen(64.0f, 64.0f);
            GX_REQUIRE_GL(screen.isValid());
            Director* director = screen.director();
            test::SceneScript script(&calls);
            // Kept as a game keeps its level, with a hero that updates and turns while the level runs.
            Vector<Scene*> held;
            held.pushBack(script.scene("G"));
            auto* hero = CountingNode::create();
            script.scene("G")->addChild(hero);
            hero->scheduleUpdate();
            hero->runAction(RepeatForever::create(RotateBy::create(1.0f, 90.0f)));
            held.pushBack(script.scene("B"));
            script.scene("B")->addChild(HandlerNode::create(
                Call::EnterTransitionFinish, [&c, director, &script] {
                    if (c.heldBack)
                        c.ask(director, script);
                }));
            script.perform("run A frame");
            const size_t before = calls.size();

            if (c.heldBack)
                script.perform("replace B");
            else
                c.ask(director, script);
            test::Pump frames{[&script] { script.perform("frame"); }};
            frames.pause = std::chrono::milliseconds(0);
            frames.maxRounds = 1000;
            ASSERT_TRUE(test::pumpUntil(frames, [director] {
                return detail::DirectorTestAccess::sceneChangesSettled(director);
            }));
            const test::CallLog asked = callsSince(calls, before);
            EXPECT_EQ(asked, c.calls);
            ASSERT_EQ(director->getRunningScene(), script.scene(c.running));
            if (std::string(c.running) == "G") {
                const int updates = hero->updates;
                const float rotation = hero->getRotation();
                script.perform("frame");
                EXPECT_EQ(hero->updates, updates + 1) << "the kept scene's update runs";
                EXPECT_NE(hero->getRotation(), rotation) << "its hero turns";
                EXPECT_EQ(hero->getNumberOfRunningActions(), 1);
            }
            int stacked = c.stacked;
            if (c.underneath) {
                script.perform("pop frame");
                EXPECT_EQ(director->getRunningScene(), script.scene(c.underneath)) << "shown at once, no fade";
                --stacked;
            }
            expectTheStackHolds(script, stacked);
        }
        expectEachLifeEndedOnce(calls, {"A", "B", "C", "D", "E", "G"});
    }
}

// ---- Issue 191

// Whether a scene got its cleanup was decided by walking the director's lists, while asks were filed, dropped and
// filed again elsewhere, and a transition could be asked any number of times. Two fades asked in one pass ran one
// after the other; a transition asked twice left the scene it left without a cleanup; a restart with a change waiting
// skipped the cleanup of the scene that change held; a plain TransitionScene pending made every change wait for ever;
// a transition to the running scene entered it twice; a fade of a fade never ended. The director now keeps each
// scene's life, counts its holds on it and refuses at the ask what would break a life. Each row runs after "run A
// frame" with G kept by the game; fades last 0.1 s, and the frames run until every change has switched.
TEST(Regression, Issue191_EveryRoadKeepsEachScenesLifeAndTheDirectorsHoldsDecideTheCleanup)
{
    using Call = HandlerNode::Call;
    enum class Ending
    {
        Settled,
        Restart,
        End,
    };
    struct Row
    {
        const char* what;
        // Asks the row's changes; fade(name) makes a 0.1 s fade to the scene and keeps it for the checks.
        std::function<void(Director*, test::SceneScript&, const std::function<Scene*(const char*)>& fade)> ask;
        test::CallLog calls;
        // The running scene once every change switched (null after a restart), the scene a pop then shows, and how
        // many scenes the stack holds.
        const char* running;
        const char* underneath;
        int stacked;
        // The refusal the row logs, or null.
        const char* refused;
        Ending ending = Ending::Settled;
    };
    const test::CallLog fadeFromAToG = {"A.onExitTransitionDidStart", "G.onEnter", "A.onExit",
                                        "G.onEnterTransitionDidFinish"};
    const auto then = [](test::CallLog a, const test::CallLog& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const test::CallLog aLeavesForM = {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "M.onEnter",
                                       "M.onEnterTransitionDidFinish"};
    // Runs the handler once, from the named scene's call.
    const auto onCall = [](test::SceneScript& s, const char* name, Call call, std::function<void()> handler) {
        s.scene(name)->addChild(HandlerNode::create(call, std::move(handler)));
    };
    // A fades to B and is asked for again while the fade runs; B's enterTransitionFinish stops the director.
    const auto keptSceneWaitsWhenTheFadeEnds = [onCall](void (Director::*stop)()) {
        return [onCall, stop](Director* d, test::SceneScript& s, const auto& fade) {
            onCall(s, "B", Call::EnterTransitionFinish, [d, stop] { (d->*stop)(); });
            d->replaceScene(fade("B"));
            s.perform("frame frame");
            d->replaceScene(s.scene("A"));
        };
    };
    // A fade to M, made while A runs, asked by a handler of the named scene as a plain replace switches M in.
    const auto fadeToMAskedFrom = [onCall](const char* name, Call call, void (Director::*ask)(Scene*)) {
        return [onCall, name, call, ask](Director* d, test::SceneScript& s, const auto& fade) {
            Scene* t = fade("M");
            onCall(s, name, call, [d, t, ask] { (d->*ask)(t); });
            d->replaceScene(s.scene("M"));
        };
    };
    // A fade of the given length whose incoming scene is the kept 0.1 s fade to B.
    const auto fadeOfAFade = [](float outerSeconds) {
        return [outerSeconds](Director* d, test::SceneScript& s, const auto& fade) {
            d->replaceScene(TransitionFade::create(outerSeconds, fade("B")));
            s.perform("frame");
        };
    };
    const test::CallLog keptSceneEnds = {"A.onExitTransitionDidStart", "B.onEnter", "A.onExit",
                                         "B.onEnterTransitionDidFinish", "B.onExit", "B.cleanup", "A.cleanup"};
    const Row rows[] = {
        {"a double tap on Play: two fades to fresh scenes in one pass",
         [](Director* d, test::SceneScript&, const auto& fade) {
             d->replaceScene(fade("B"));
             d->replaceScene(fade("C"));
         },
         {"B.cleanup", "A.onExitTransitionDidStart", "C.onEnter", "A.onExit", "C.onEnterTransitionDidFinish",
          "A.cleanup"},
         "C", nullptr, 1, nullptr},
        {"a fade, then a plain replace",
         [](Director* d, test::SceneScript& s, const auto& fade) {
             d->replaceScene(fade("D"));
             d->replaceScene(s.scene("E"));
         },
         {"D.cleanup", "A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "E.onEnter",
          "E.onEnterTransitionDidFinish"},
         "E", nullptr, 1, nullptr},
        {"a fade, then a push: the pushed scene shows over the fade's",
         [](Director* d, test::SceneScript& s, const auto& fade) {
             d->replaceScene(fade("D"));
             d->pushScene(s.scene("E"));
         },
         {"A.onExitTransitionDidStart", "D.onEnter", "A.onExit", "D.onEnterTransitionDidFinish", "A.cleanup",
          "D.onExitTransitionDidStart", "D.onExit", "E.onEnter", "E.onEnterTransitionDidFinish"},
         "E", "D", 2, nullptr},
        {"a pushed fade, then a pop",
         [](Director* d, test::SceneScript&, const auto& fade) {
             d->pushScene(fade("D"));
             d->popScene();
         },
         {"A.onExitTransitionDidStart", "D.onEnter", "A.onExit", "D.onEnterTransitionDidFinish",
          "D.onExitTransitionDidStart", "D.onExit", "D.cleanup", "A.onEnter", "A.onEnterTransitionDidFinish"},
         "A", nullptr, 1, nullptr},
        {"one fade replacing twice",
         [](Director* d, test::SceneScript&, const auto& fade) {
             Scene* t = fade("G");
             d->replaceScene(t);
             d->replaceScene(t);
         },
         then(fadeFromAToG, {"A.cleanup"}), "G", nullptr, 1, "a transition asked again while it is asked or runs"},
        {"one fade pushed twice",
         [](Director* d, test::SceneScript&, const auto& fade) {
             Scene* t = fade("G");
             d->pushScene(t);
             d->pushScene(t);
         },
         fadeFromAToG, "G", "A", 2, "a transition asked again while it is asked or runs"},
        {"one fade asked twice from a held-back exit handler",
         [onCall](Director* d, test::SceneScript& s, const auto& fade) {
             onCall(s, "A", Call::Exit, [d, fade] {
                 Scene* t = fade("G");
                 d->replaceScene(t);
                 d->replaceScene(t);
             });
             d->replaceScene(s.scene("B"));
         },
         {"A.onExitTransitionDidStart", "A.onExit", "B.onEnter", "B.onEnterTransitionDidFinish", "A.cleanup",
          "B.onExitTransitionDidStart", "G.onEnter", "B.onExit", "G.onEnterTransitionDidFinish", "B.cleanup"},
         "G", nullptr, 1, "a transition asked again while it is asked or runs"},
        {"one fade asked again after it ran",
         [](Director* d, test::SceneScript& s, const auto& fade) {
             Scene* t = fade("G");
             d->replaceScene(t);
             for (int i = 0; i < 60 && d->getRunningScene() != s.scene("G"); ++i)
                 s.perform("frame");
             d->replaceScene(t);
         },
         then(fadeFromAToG, {"A.cleanup"}), "G", nullptr, 1, "a transition asked again after it ran"},
        {"a fade made in advance, asked once its scene runs",
         [](Director* d, test::SceneScript& s, const auto& fade) {
             Scene* t = fade("M");
             s.perform("replace M frame");
             d->replaceScene(t);
         },
         aLeavesForM, "M", nullptr, 1, "a transition to a scene that runs"},
        {"a fade made in advance, asked by its scene's enter handler",
         fadeToMAskedFrom("M", Call::Enter, &Director::pushScene), aLeavesForM, "M", nullptr, 1,
         "a transition to a scene that runs"},
        {"a fade made in advance, asked by its scene's enterTransitionFinish handler",
         fadeToMAskedFrom("M", Call::EnterTransitionFinish, &Director::replaceScene), aLeavesForM, "M", nullptr, 1,
         "a transition to a scene that runs"},
        {"a fade made in advance, asked by the exit handler of the scene its scene replaces",
         fadeToMAskedFrom("A", Call::Exit, &Director::replaceScene), aLeavesForM, "M", nullptr, 1,
         "a transition to a scene that switches in before it"},
        {"a fade, then a pushed fade to the same scene",
         [](Director* d, test::SceneScript&, const auto& fade) {
             d->replaceScene(fade("G"));
             d->pushScene(fade("G"));
         },
         then(fadeFromAToG, {"A.cleanup"}), "G", nullptr, 1, "a transition to a scene that switches in before it"},
        {"a fade of a fade", fadeOfAFade(0.1f), {"B.cleanup"}, "A", nullptr, 1, "a transition to a transition"},
        {"a fade of a longer fade", fadeOfAFade(0.05f), {"B.cleanup"}, "A", nullptr, 1,
         "a transition to a transition"},
        {"a plain TransitionScene, then a replace in one pass",
         [](Director* d, test::SceneScript& s, const auto&) {
             d->replaceScene(TransitionScene::create(0.1f, s.scene("B")));
             d->replaceScene(s.scene("C"));
         },
         {"B.cleanup", "A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "C.onEnter",
          "C.onEnterTransitionDidFinish"},
         "C", nullptr, 1, nullptr},
        // Replaced before its hand-over, the transition takes B off with it, whose entry never finished (#198).
        {"a plain TransitionScene running, then a replace",
         [](Director* d, test::SceneScript& s, const auto&) {
             d->replaceScene(TransitionScene::create(0.1f, s.scene("B")));
             s.perform("frame frame");
             d->replaceScene(s.scene("C"));
         },
         {"A.onExitTransitionDidStart", "B.onEnter", "A.onExit", "B.onExit", "A.cleanup", "B.cleanup", "C.onEnter",
          "C.onEnterTransitionDidFinish"},
         "C", nullptr, 1, nullptr},
        {"a restart from the fade's end while the kept scene it left waits to come back",
         keptSceneWaitsWhenTheFadeEnds(&Director::restart), keptSceneEnds, nullptr, nullptr, 0, nullptr,
         Ending::Restart},
        {"a restart from the fade's end while a push waits",
         [onCall](Director* d, test::SceneScript& s, const auto& fade) {
             onCall(s, "B", Call::EnterTransitionFinish, [d] { d->restart(); });
             d->replaceScene(fade("B"));
             d->pushScene(s.scene("C"));
         },
         {"A.onExitTransitionDidStart", "B.onEnter", "A.onExit", "B.onEnterTransitionDidFinish", "A.cleanup",
          "B.onExit", "B.cleanup", "C.cleanup"},
         nullptr, nullptr, 0, nullptr, Ending::Restart},
        {"the game's end from the fade's end while the kept scene it left waits to come back",
         keptSceneWaitsWhenTheFadeEnds(&Director::end), keptSceneEnds, nullptr, nullptr, 0, nullptr, Ending::End},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::CallLog calls; // outlives the director, whose end gives the scenes their last calls
        bool ended = false;
        {
            test::ScreenDirector screen(64.0f, 64.0f);
            GX_REQUIRE_GL(screen.isValid());
            Director* director = screen.director();
            test::SceneScript script(&calls);
            // The game keeps A, G and its transitions, except where it ends: a scene goes with the director there.
            const bool keeps = row.ending != Ending::End;
            Vector<Scene*> kept;
            if (keeps) {
                for (const char* name : {"A", "G"})
                    kept.pushBack(script.scene(name));
            }
            const auto fade = [&kept, &script, keeps](const char* name) -> Scene* {
                Scene* transition = TransitionFade::create(0.1f, script.scene(name));
                if (keeps)
                    kept.pushBack(transition);
                return transition;
            };
            Director::setExitHook([&ended] { ended = true; });
            script.perform("run A frame");
            const size_t before = calls.size();
            test::LogCapture captured;

            row.ask(director, script, fade);
            for (int frame = 0; frame < 600 && !ended; ++frame) {
                if (detail::DirectorTestAccess::sceneChangesSettled(director) &&
                    !detail::DirectorTestAccess::restartAsked(director))
                    break;
                script.perform("frame");
            }
            const test::CallLog asked = callsSince(calls, before);
            EXPECT_EQ(asked, row.calls);
            ASSERT_EQ(ended, row.ending == Ending::End);
            std::string refusals;
            std::istringstream lines(captured.text());
            for (std::string line; std::getline(lines, line);) {
                if (line.find("is refused") != std::string::npos)
                    refusals += line + "\n";
            }
            EXPECT_EQ(refusals, row.refused ? std::string("Director: ") + row.refused + " is refused\n" : "");
            if (!ended) {
                EXPECT_EQ(director->getRunningScene(), row.running ? script.scene(row.running) : nullptr);
                EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
                for (Scene* scene : kept) {
                    if (dynamic_cast<TransitionScene*>(scene)) {
                        EXPECT_EQ(scene->getLife(), Scene::Life::CleanedUp) << "each transition ended";
                    }
                }
            }
            if (row.running) {
                int stacked = row.stacked;
                if (row.underneath) {
                    script.perform("pop frame");
                    EXPECT_EQ(director->getRunningScene(), script.scene(row.underneath)) << "shown at once, no fade";
                    --stacked;
                }
                expectTheStackHolds(script, stacked);
            }
        }
        expectEachLifeEndedOnce(calls, {"A", "B", "C", "D", "E", "G", "M"});
    }
}

// ---- Issue 198

test::CallLog joined(std::initializer_list<test::CallLog> parts)
{
    test::CallLog all;
    for (const test::CallLog& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One row of scene changes as a game plays them: named logging scenes, each kept and claiming the taps it hears
// ("C.tap"), 0.1 s fades, frames that note each scene that comes to run ("runs C", "runs a transition") and the
// refusals logged so far ("refused: <why>").
class ScenePlay
{
public:
    ScenePlay(test::CallLog& calls, test::SceneScript& script) : m_calls(calls), m_script(script) {}

    Director* director() const { return Director::getInstance(); }

    Scene* scene(const std::string& name)
    {
        Scene* scene = m_script.scene(name);
        if (scene->getName().empty()) {
            scene->setName(name);
            m_kept.pushBack(scene);
            auto* listener = EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [this, name](Touch*, Event*) {
                m_calls.push_back(name + ".tap");
                return true;
            };
            director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
        }
        return scene;
    }
    Scene* fade(const std::string& name) { return keep(TransitionFade::create(0.1f, scene(name))); }
    Scene* keep(Scene* scene)
    {
        m_kept.pushBack(scene);
        return scene;
    }

    void frames(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            Scene* before = director()->getRunningScene();
            director()->mainLoop(1.0f / 60.0f);
            noteRefusals();
            if (Scene* running = director()->getRunningScene(); running && running != before)
                m_calls.push_back("runs " + (running->getName().empty() ? "a transition" : running->getName()));
        }
    }
    // Frames until every change asked has switched in and no transition runs, a plain one included.
    void settle()
    {
        for (int i = 0; i < 600 && (!detail::DirectorTestAccess::sceneChangesSettled(director()) ||
                                    dynamic_cast<TransitionScene*>(director()->getRunningScene()));
             ++i)
            frames();
    }
    // An entry of the row's own, after the refusals logged so far.
    void note(const std::string& entry)
    {
        noteRefusals();
        m_calls.push_back(entry);
    }
    // Fingers on the middle of the screen, lifted together; the touches go in as the device hands them over.
    void tap(int fingers = 1)
    {
        GLView* view = director()->getOpenGLView();
        const Size size = view->getFrameSize();
        const intptr_t ids[] = {1, 2};
        const float xs[] = {size.width / 2, size.width / 2};
        const float ys[] = {size.height / 2, size.height / 2};
        view->handleTouchesBegin(fingers, ids, xs, ys);
        view->handleTouchesEnd(fingers, ids, xs, ys);
        noteRefusals();
    }
    void noteRefusals()
    {
        const std::string text = m_captured.text();
        std::istringstream lines(text.substr(m_seen));
        m_seen = text.size();
        static const std::regex refusal("Director: (.+) is refused");
        std::smatch why;
        for (std::string line; std::getline(lines, line);) {
            if (std::regex_match(line, why, refusal))
                m_calls.push_back("refused: " + why[1].str());
        }
    }

private:
    test::CallLog& m_calls;
    test::SceneScript& m_script;
    Vector<Scene*> m_kept;
    test::LogCapture m_captured;
    size_t m_seen = 0;
};

// A row of scene changes, played after "run A frame" on a fresh screen.
struct ScenePlayRow
{
    const char* what;
    std::function<void(ScenePlay&)> play;
    test::CallLog calls;
    // The scene running at the end, null for none.
    const char* running;
};

// Plays each row and checks what it logged, the scene running at its end (unless it asked a restart) with events
// flowing, and that each named scene's life ended once.
void playRows(const std::vector<ScenePlayRow>& rows, std::initializer_list<const char*> names)
{
    for (const ScenePlayRow& row : rows) {
        SCOPED_TRACE(row.what);
        test::CallLog calls; // outlives the director, whose end gives the scenes their last calls
        {
            test::ScreenDirector screen(64.0f, 64.0f);
            GX_REQUIRE_GL(screen.isValid());
            Director* director = screen.director();
            test::SceneScript script(&calls);
            ScenePlay play(calls, script);
            director->runWithScene(play.scene("A"));
            play.frames();
            const size_t before = calls.size();

            row.play(play);
            play.noteRefusals();
            EXPECT_EQ(callsSince(calls, before), row.calls);
            if (!detail::DirectorTestAccess::restartAsked(director)) {
                EXPECT_EQ(director->getRunningScene(), row.running ? script.scene(row.running) : nullptr);
                EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
            }
        }
        expectEachLifeEndedOnce(calls, names);
    }
}

// A transition from one scene to another, from its start to the frame after its hand-over; the scene left gets its
// cleanup at the hand-over unless it stays on the stack.
test::CallLog transitionFromTo(const std::string& from, const std::string& to, bool leftStays = false)
{
    test::CallLog calls = {from + ".onExitTransitionDidStart", to + ".onEnter", "runs a transition", from + ".onExit",
                           to + ".onEnterTransitionDidFinish"};
    if (!leftStays)
        calls.push_back(from + ".cleanup");
    calls.push_back("runs " + to);
    return calls;
}

// A pop-up shown over a scene that runs, and the scene shown again once the pop-up is popped.
test::CallLog popUpOver(const std::string& under, const std::string& popUp)
{
    return {under + ".onExitTransitionDidStart", under + ".onExit", popUp + ".onEnter",
            popUp + ".onEnterTransitionDidFinish", "runs " + popUp};
}
test::CallLog poppedBackTo(const std::string& popUp, const std::string& under)
{
    return {popUp + ".onExitTransitionDidStart", popUp + ".onExit", popUp + ".cleanup", under + ".onEnter",
            under + ".onEnterTransitionDidFinish", "runs " + under};
}

// "Play": a fade to a fresh game and, unless asked not to, its tutorial pop-up pushed over it, numbered.
void play(ScenePlay& p, int n, bool withPopUp = true)
{
    p.director()->replaceScene(p.fade("G" + std::to_string(n)));
    if (withPopUp)
        p.director()->pushScene(p.scene("O" + std::to_string(n)));
}

// "Play" on A's tap, each tap numbered; a guarded button turns itself off before it asks.
void playOnTap(ScenePlay& p, bool withPopUp = true, bool guarded = false)
{
    auto* listener = EventListenerTouchOneByOne::create();
    auto taps = std::make_shared<int>(0);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->onTouchEnded = [&p, listener, taps, withPopUp, guarded](Touch*, Event*) {
        if (guarded)
            listener->setEnabled(false);
        play(p, ++*taps, withPopUp);
    };
    p.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, p.scene("A"));
}

// Two "Play"s with pop-ups asked together: the first game with its pop-up, which the second fade replaces, over it.
test::CallLog bothGamesInOrderAfterADoubleTap()
{
    return joined({transitionFromTo("A", "G1"), {"O1.cleanup"}, transitionFromTo("G1", "G2", true),
                   popUpOver("G2", "O2")});
}

// A transition's two scenes took no part in the director's model: a scene pushed over a plain TransitionScene left
// its incoming scene running underneath (updating, acting on taps, entering again when the transition handed
// over), and the transition's own exit and cleanup sent them their events. A Lua transition ending with
// replaceScene of its own scene entered it twice. A transition made while another ran held that one, so each scene
// a fade left was cleaned up only once every fade asked meanwhile had switched in, and a transition to a scene that
// a waiting one switches in was refused late. The director now sends every event of a transition's scenes: they
// leave the screen and come back with it, a replace of its own scene is its hand-over, each scene a transition
// leaves is cleaned up at its hand-over, and the refusal comes at the ask. Changes asked together apply in order
// (the double taps with pop-ups and the pop to the root below). Each row runs after "run A frame"; its log filters
// destruction out.
TEST(Regression, Issue198_ATransitionsScenesLeaveAndReturnWithItAndEachChangeBeforeItStartsIsAskedInItsPlace)
{
    // A plain transition to C, replacing A or pushed over it, covered by a pop-up D once it runs.
    const auto coverAPlainTransition = [](ScenePlay& p, bool pushed) {
        Director* d = p.director();
        Scene* t = p.keep(TransitionScene::create(5.0f, p.scene("C")));
        if (pushed)
            d->pushScene(t);
        else
            d->replaceScene(t);
        p.frames();
        d->pushScene(p.scene("D"));
        p.frames();
        return t;
    };
    const test::CallLog dCoversTheTransition = {"A.onExitTransitionDidStart", "C.onEnter", "runs a transition",
                                                "A.onExit", "C.onExit", "D.onEnter", "D.onEnterTransitionDidFinish",
                                                "runs D"};
    // D over the transition, while C's hero updates and turns, tapped twice, then popped; the transition then ends
    // as asked.
    const auto popUpOverAPlainTransition = [coverAPlainTransition](std::function<void(ScenePlay&, Scene*)> end) {
        return [coverAPlainTransition, end](ScenePlay& p) {
            Director* d = p.director();
            auto* hero = CountingNode::create();
            p.scene("C")->addChild(hero);
            hero->scheduleUpdate();
            hero->runAction(RepeatForever::create(RotateBy::create(1.0f, 60.0f)));
            Scene* t = coverAPlainTransition(p, false);
            const int updates = hero->updates;
            const float turned = hero->getRotation();
            p.tap();
            p.frames(10);
            p.tap();
            p.note("under D, C's hero updated " + std::to_string(hero->updates - updates) + " times and turned " +
                   std::to_string(static_cast<int>(hero->getRotation() - turned)));
            d->popScene();
            p.frames();
            end(p, t);
            p.settle();
            p.tap();
        };
    };
    const test::CallLog popUpShown =
        joined({dCoversTheTransition,
                {"D.tap", "D.tap", "under D, C's hero updated 0 times and turned 0", "D.onExitTransitionDidStart",
                 "D.onExit", "D.cleanup", "A.onEnter", "A.onExitTransitionDidStart", "C.onEnter",
                 "runs a transition"}});
    const test::CallLog aFadesToC = transitionFromTo("A", "C");
    // A transition in Lua on the plain base: C slides in and the transition's action ends it as asked.
    const auto luaTransition = [](bool byFinish) {
        return [byFinish](ScenePlay& p) {
            Director* d = p.director();
            Scene* c = p.scene("C");
            auto* t = static_cast<TransitionScene*>(p.keep(TransitionScene::create(0.1f, c)));
            c->setPositionX(64.0f);
            c->runAction(MoveTo::create(0.1f, Vec2::ZERO));
            t->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([d, t, c, byFinish] {
                                              if (byFinish)
                                                  t->finish();
                                              else
                                                  d->replaceScene(c);
                                          }),
                                          nullptr));
            d->replaceScene(t);
            p.settle();
        };
    };
    // The second tap's changes apply on what the first left: its fade replaces the first pop-up, over the first game.
    const test::CallLog bothGamesInOrder = bothGamesInOrderAfterADoubleTap();
    const std::vector<ScenePlayRow> rows = {
        {"a pop-up pushed over a plain transition, popped, then the transition's finish",
         popUpOverAPlainTransition([](ScenePlay&, Scene* t) { static_cast<TransitionScene*>(t)->finish(); }),
         joined({popUpShown, {"A.onExit", "C.onEnterTransitionDidFinish", "A.cleanup", "runs C", "C.tap"}}), "C"},
        {"a pop-up pushed over a plain transition, popped, then replaceScene of its scene",
         popUpOverAPlainTransition([](ScenePlay& p, Scene*) { p.director()->replaceScene(p.scene("C")); }),
         joined({popUpShown, {"A.onExit", "C.onEnterTransitionDidFinish", "A.cleanup", "runs C", "C.tap"}}), "C"},
        {"a pop-up pushed over a plain transition, popped, then another scene",
         popUpOverAPlainTransition([](ScenePlay& p, Scene*) { p.director()->replaceScene(p.scene("E")); }),
         joined({popUpShown, {"A.onExit", "C.onExit", "A.cleanup", "C.cleanup", "E.onEnter",
                             "E.onEnterTransitionDidFinish", "runs E", "E.tap"}}),
         "E"},
        {"a pop-up pushed over a pushed plain transition, both popped at once",
         [coverAPlainTransition](ScenePlay& p) {
             coverAPlainTransition(p, true);
             p.director()->popToRootScene();
             p.frames();
             p.tap();
         },
         joined({dCoversTheTransition,
                 {"C.cleanup", "D.onExitTransitionDidStart", "D.onExit", "D.cleanup", "A.onEnter",
                  "A.onEnterTransitionDidFinish", "runs A", "A.tap"}}),
         "A"},
        {"a pop-up pushed over a plain transition, then a restart",
         [coverAPlainTransition](ScenePlay& p) {
             coverAPlainTransition(p, false);
             p.director()->restart();
             p.frames(2);
         },
         joined({dCoversTheTransition, {"D.onExit", "D.cleanup", "A.cleanup", "C.cleanup"}}), nullptr},
        {"a Lua transition ending with replaceScene of its scene", luaTransition(false), aFadesToC, "C"},
        {"a Lua transition ending with finish", luaTransition(true), aFadesToC, "C"},
        {"replaceScene of a fade's own scene while the fade runs",
         [](ScenePlay& p) {
             p.director()->replaceScene(p.fade("C"));
             p.frames(2);
             p.director()->replaceScene(p.scene("C"));
             p.frames();
             p.note(p.scene("C")->isVisible() ? "C shown" : "C hidden");
         },
         joined({aFadesToC, {"C shown"}}), "C"},
        {"a double tap on Play, two fingers lifted in one frame",
         [](ScenePlay& p) {
             playOnTap(p);
             p.tap(2);
             p.settle();
         },
         joined({{"A.tap", "A.tap"}, bothGamesInOrder}), "O2"},
        {"one handler playing twice",
         [](ScenePlay& p) {
             play(p, 1);
             play(p, 2);
             p.settle();
         },
         bothGamesInOrder, "O2"},
        {"two taps on Play in two frames: the fade has begun",
         [](ScenePlay& p) {
             playOnTap(p);
             p.tap();
             p.frames();
             p.tap();
             p.settle();
         },
         joined({{"A.tap"}, transitionFromTo("A", "G1"), popUpOver("G1", "O1")}),
         "O1"},
        {"popToRootScene, then a fade, while a fade waits to start",
         [](ScenePlay& p) {
             Director* d = p.director();
             d->pushScene(p.scene("B"));
             p.frames();
             d->replaceScene(p.fade("C"));
             d->popToRootScene();
             d->replaceScene(p.fade("E"));
             p.settle();
         },
         // The first fade runs; the pop then takes its scene off, and the second fade replaces the root.
         joined({popUpOver("A", "B"), transitionFromTo("B", "C"), {"A.cleanup"}, transitionFromTo("C", "E")}), "E"},
        {"fades asked from timers while a fade runs",
         [](ScenePlay& p) {
             Director* d = p.director();
             d->replaceScene(p.fade("B"));
             p.frames(2);
             for (const char* name : {"C", "D", "E"}) {
                 d->replaceScene(p.fade(name));
                 p.frames();
             }
             p.settle();
         },
         // Each waits for the one before to hand over, and each scene is cleaned up at the hand-over that leaves it.
         joined({transitionFromTo("A", "B"), transitionFromTo("B", "C"), transitionFromTo("C", "D"),
                 transitionFromTo("D", "E")}),
         "E"},
        {"a fade pushed while a fade runs",
         [](ScenePlay& p) {
             Director* d = p.director();
             d->replaceScene(p.fade("B"));
             p.frames(2);
             d->pushScene(p.fade("C"));
             p.settle();
         },
         joined({transitionFromTo("A", "B"), transitionFromTo("B", "C", true)}),
         "C"},
        {"a fade asked by the enterTransitionFinish of the scene a fade leads to",
         [](ScenePlay& p) {
             Director* d = p.director();
             p.scene("B")->addChild(HandlerNode::create(HandlerNode::Call::EnterTransitionFinish,
                                                        [d, &p] { d->replaceScene(p.fade("C")); }));
             d->replaceScene(p.fade("B"));
             p.settle();
         },
         joined({transitionFromTo("A", "B"), transitionFromTo("B", "C")}),
         "C"},
        {"a fade, a push and a pushed fade to the fade's scene",
         [](ScenePlay& p) {
             Director* d = p.director();
             d->replaceScene(p.fade("H"));
             d->pushScene(p.scene("X"));
             d->pushScene(p.fade("H"));
             p.note("asked");
             p.settle();
         },
         joined({{"refused: a transition to a scene that switches in before it", "asked"}, transitionFromTo("A", "H"),
                 popUpOver("H", "X")}),
         "X"},
        {"a fade, then a fade to its scene behind a fade waiting",
         [](ScenePlay& p) {
             Director* d = p.director();
             d->replaceScene(p.fade("B"));
             p.frames(2);
             d->replaceScene(p.fade("H"));
             d->pushScene(p.scene("X"));
             d->pushScene(p.fade("H"));
             p.note("asked");
             p.settle();
         },
         joined({{"A.onExitTransitionDidStart", "B.onEnter", "runs a transition",
                  "refused: a transition to a scene that switches in before it", "asked", "A.onExit",
                  "B.onEnterTransitionDidFinish", "A.cleanup", "runs B"},
                 transitionFromTo("B", "H"), popUpOver("H", "X")}),
         "X"},
    };
    playRows(rows, {"A", "B", "C", "D", "E", "G1", "G2", "H", "O1", "O2", "X"});
}

// ---- Issue 203

// A replace asked while a transition was asked and not started took its place, whatever was asked between: a
// pop-up swapped over a fade not started dropped the game under it, and a replace asked in the frame a waiting fade
// became pending dropped every fade waiting behind it. Changes asked together apply in order again: a replace waits
// behind waiting changes and replaces the top they leave; only one asked right behind a pending transition, nothing
// between, takes its place. A transition that waits holds nothing of the scene running when it was asked, so that
// scene ends at the hand-over that leaves it. An early end of a transition written on the plain base leaves its
// scenes at rest: its own actions stop at finish and the hand-over puts both scenes in place again. Each row runs
// after "run A frame"; its log filters destruction out.
TEST(Regression, Issue203_SceneChangesAskedTogetherApplyInOrderAndAnEarlyEndLeavesTheScenesAtRest)
{
    // A fade to B, a pop-up C pushed over it and swapped for D, asked by one handler or by two in one frame; then
    // BACK.
    const auto swapThePopUp = [](bool twoHandlers) {
        return [twoHandlers](ScenePlay& p) {
            Director* d = p.director();
            const auto fadeAndPush = [d, &p] {
                d->replaceScene(p.fade("B"));
                d->pushScene(p.scene("C"));
            };
            if (twoHandlers) {
                auto* listener = EventListenerTouchOneByOne::create();
                auto taps = std::make_shared<int>(0);
                listener->onTouchBegan = [](Touch*, Event*) { return true; };
                listener->onTouchEnded = [d, &p, fadeAndPush, taps](Touch*, Event*) {
                    if (++*taps == 1)
                        fadeAndPush();
                    else
                        d->replaceScene(p.scene("D"));
                };
                d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, p.scene("A"));
                p.tap(2);
            } else {
                fadeAndPush();
                d->replaceScene(p.scene("D"));
            }
            p.settle();
            d->popScene();
            p.frames();
        };
    };
    const test::CallLog popUpSwappedOverB =
        joined({transitionFromTo("A", "B"), {"C.cleanup"}, popUpOver("B", "D"), poppedBackTo("D", "B")});
    // A fade to B runs with fades to C and, unless not, D waiting; a timer asks a fade to E in the first frame B
    // runs, the one the first waiting fade becomes pending in.
    const auto replaceInTheFrameAFadeBecomesPending = [](bool twoWaiting) {
        return [twoWaiting](ScenePlay& p) {
            Director* d = p.director();
            d->replaceScene(p.fade("B"));
            p.frames(2);
            d->replaceScene(p.fade("C"));
            if (twoWaiting)
                d->replaceScene(p.fade("D"));
            Scheduler* scheduler = d->getScheduler();
            scheduler->schedule(
                [d, &p, scheduler](float) {
                    if (d->getRunningScene() != p.scene("B"))
                        return;
                    d->replaceScene(p.fade("E"));
                    scheduler->unschedule("ask E", &p);
                },
                &p, 0.0f, false, "ask E");
            p.settle();
        };
    };
    // A fade asked from a timer in each of 12 frames, while fades run: every one is shown, in order.
    const auto fadesAskedEveryFrame = [](ScenePlay& p) {
        Director* d = p.director();
        Scheduler* scheduler = d->getScheduler();
        auto asked = std::make_shared<int>(0);
        scheduler->schedule(
            [d, &p, scheduler, asked](float) {
                d->replaceScene(p.fade("S" + std::to_string(++*asked)));
                if (*asked == 12)
                    scheduler->unschedule("fade", asked.get());
            },
            asked.get(), 0.0f, false, "fade");
        for (int i = 0; i < 600 && *asked < 12; ++i)
            p.frames();
        p.settle();
    };
    test::CallLog everyFadeInTurn = transitionFromTo("A", "S1");
    for (int i = 1; i < 12; ++i)
        everyFadeInTurn = joined({everyFadeInTurn, transitionFromTo("S" + std::to_string(i), "S" + std::to_string(i + 1))});
    // A transition written on the plain base slides B in from the left over 0.5 s and is ended ten frames in; B's
    // place is noted 40 frames after the hand-over: the scene's own action goes on, the transition's does not.
    enum class Slide
    {
        ByTheScene,
        ByTheTransition,
        StoppedOnExit,
    };
    const auto endedEarly = [](Slide slide, bool byFinish) {
        return [slide, byFinish](ScenePlay& p) {
            Director* d = p.director();
            Scene* b = p.scene("B");
            auto* t = static_cast<TransitionScene*>(p.keep(TransitionScene::create(0.5f, b)));
            b->setPositionX(-64.0f);
            auto* move = MoveTo::create(0.5f, Vec2::ZERO);
            if (slide == Slide::ByTheTransition)
                t->runAction(TargetedAction::create(b, move));
            else
                b->runAction(move);
            if (slide == Slide::StoppedOnExit)
                t->addChild(HandlerNode::create(HandlerNode::Call::Exit, [b] { b->stopAllActions(); }));
            d->replaceScene(t);
            p.frames(10);
            if (byFinish)
                t->finish();
            else
                d->replaceScene(b);
            p.settle();
            p.frames(40);
            p.note(std::abs(b->getPositionX()) < 0.5f ? "B at rest at 0" : "B moved on");
        };
    };
    const auto endedEarlyCalls = [](bool movedOn) {
        return joined({transitionFromTo("A", "B"), {movedOn ? "B moved on" : "B at rest at 0"}});
    };
    const std::vector<ScenePlayRow> rows = {
        {"a pop-up swapped over a fade not started, by one handler", swapThePopUp(false), popUpSwappedOverB, "B"},
        {"a pop-up swapped over a fade not started, by two handlers in one frame", swapThePopUp(true),
         joined({{"A.tap", "A.tap"}, popUpSwappedOverB}), "B"},
        {"a pop-up pushed and popped over a fade not started, then a replace",
         [](ScenePlay& p) {
             Director* d = p.director();
             d->replaceScene(p.fade("B"));
             d->pushScene(p.scene("C"));
             d->popScene();
             d->replaceScene(p.scene("D"));
             p.settle();
         },
         joined({transitionFromTo("A", "B"), {"C.cleanup", "B.onExitTransitionDidStart", "B.onExit", "B.cleanup",
                                              "D.onEnter", "D.onEnterTransitionDidFinish", "runs D"}}),
         "D"},
        {"a replace in the frame a waiting fade becomes pending, with a fade waiting behind it",
         replaceInTheFrameAFadeBecomesPending(true),
         joined({transitionFromTo("A", "B"), transitionFromTo("B", "C"), transitionFromTo("C", "D"),
                 transitionFromTo("D", "E")}),
         "E"},
        {"a replace in the frame a waiting fade becomes pending, with nothing behind it",
         replaceInTheFrameAFadeBecomesPending(false),
         joined({transitionFromTo("A", "B"), {"C.cleanup"}, transitionFromTo("B", "E")}), "E"},
        {"fades asked from a timer every frame while fades run", fadesAskedEveryFrame, everyFadeInTurn, "S12"},
        {"a double tap on Play that only fades",
         [](ScenePlay& p) {
             playOnTap(p, false);
             p.tap(2);
             p.settle();
         },
         joined({{"A.tap", "A.tap", "G1.cleanup"}, transitionFromTo("A", "G2")}), "G2"},
        {"a double tap on Play with its pop-up",
         [](ScenePlay& p) {
             playOnTap(p);
             p.tap(2);
             p.settle();
         },
         joined({{"A.tap", "A.tap"}, bothGamesInOrderAfterADoubleTap()}), "O2"},
        {"a double tap on a Play that turns itself off",
         [](ScenePlay& p) {
             playOnTap(p, true, true);
             p.tap(2);
             p.settle();
         },
         joined({{"A.tap", "A.tap"}, transitionFromTo("A", "G1"), popUpOver("G1", "O1")}), "O1"},
        {"a slide run by the scene, ended by finish", endedEarly(Slide::ByTheScene, true), endedEarlyCalls(true), "B"},
        {"a slide run by the scene, ended by replaceScene", endedEarly(Slide::ByTheScene, false),
         endedEarlyCalls(true), "B"},
        {"a slide run by the transition, ended by finish", endedEarly(Slide::ByTheTransition, true),
         endedEarlyCalls(false), "B"},
        {"a slide run by the transition, ended by replaceScene", endedEarly(Slide::ByTheTransition, false),
         endedEarlyCalls(false), "B"},
        {"a slide stopped in the transition's exit, ended by finish", endedEarly(Slide::StoppedOnExit, true),
         endedEarlyCalls(false), "B"},
    };
    playRows(rows, {"A", "B", "C", "D", "E", "G1", "G2", "O1", "O2"});
}

// A capture asked in the handler that asks a restart was lost: asked between frames, the restart dropped its
// listener before the frame was drawn; asked in a frame, the restart stopped the task pool before its file was
// written. It is answered once, with true and a file that exists, or false. The runs take the three roads in turn:
// between frames, in a frame, and in a frame while another file task keeps the save waiting until the reset.
TEST(Regression, Issue203_ACaptureAskedBeforeARestartIsAnsweredOnce)
{
    char pattern[] = "/tmp/gx-capture-restart-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        test::ScreenDirector screen(32.0f, 32.0f);
        GX_REQUIRE_GL(screen.isValid());
        Director* director = screen.director();
        const std::string savedWritablePath = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(folder);
        screen.run(Scene::create());
        director->mainLoop(1.0f / 60.0f);

        const std::string path = folder + "shot-" + std::to_string(run) + ".png";
        auto answers = std::make_shared<std::vector<bool>>();
        const auto captureAndRestart = [answers, path, director] {
            utils::captureScreen([answers, path](bool succeeded, const std::string& answered) {
                EXPECT_EQ(answered, path);
                answers->push_back(succeeded);
            }, path);
            director->restart();
        };
        if (run % 3 == 2) {
            // A file task that ends as the reset starts, so the save queued behind it is still waiting then.
            auto reset = std::make_shared<std::promise<void>>();
            std::shared_future<void> resetSeen = reset->get_future().share();
            director->getEventDispatcher()->addCustomEventListener("director_reset",
                                                                   [reset](EventCustom*) { reset->set_value(); });
            AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::FILE_IO, nullptr, nullptr,
                                                  [resetSeen] { resetSeen.wait_for(std::chrono::seconds(10)); });
        }
        if (run % 3 == 0) {
            captureAndRestart();
        } else {
            Scheduler* scheduler = director->getScheduler();
            scheduler->schedule(
                [scheduler, captureAndRestart, answers](float) {
                    captureAndRestart();
                    scheduler->unschedule("capture", answers.get());
                },
                answers.get(), 0.0f, false, "capture");
        }
        test::Pump frames{[director] { director->mainLoop(1.0f / 60.0f); }};
        ASSERT_TRUE(test::pumpUntil(frames, [answers] { return !answers->empty(); }));
        // The pool ends what it has, and anything posted since has run: a second answer would be here now.
        AsyncTaskPool::destroyInstance();
        director->mainLoop(1.0f / 60.0f);
        ASSERT_EQ(answers->size(), 1u);
        EXPECT_EQ(answers->front(), std::filesystem::exists(path));
        FileUtils::getInstance()->setWritablePath(savedWritablePath);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace gx
