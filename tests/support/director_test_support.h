#pragma once
// Shared pieces of the director tests: scenes, nodes and a view that log what the director asks of them.

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/platform/gl_view.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gx::test {

using CallLog = std::vector<std::string>;

/** A scene that logs its life-cycle calls, renders and destruction as "<name>.<call>". */
class LoggingScene : public Scene
{
public:
    static LoggingScene* create(const std::string& name, CallLog* log)
    {
        auto* scene = new LoggingScene(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~LoggingScene() override { record("destroyed"); }

    void onEnter() override
    {
        record("onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record("onExit");
        Scene::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        Scene::cleanup();
    }

    using Scene::render;
    void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection) override
    {
        if (logRenders)
            record("render");
        Scene::render(renderer, eyeTransform, eyeProjection);
        // Stands in for the draws of real content.
        renderer->addDrawnBatches(batchesPerRender);
        renderer->addDrawnVertices(verticesPerRender);
    }

    bool logRenders = false;
    size_t batchesPerRender = 0;
    size_t verticesPerRender = 0;

private:
    LoggingScene(std::string name, CallLog* log) : m_name(std::move(name)), m_log(log) {}
    void record(const char* call) { m_log->push_back(m_name + "." + call); }

    std::string m_name;
    CallLog* m_log;
};

/** A node that logs its life cycle, updates and visits. */
class LoggingNode : public Node
{
public:
    static LoggingNode* create(const std::string& name, CallLog* log)
    {
        auto* node = new LoggingNode(name, log);
        node->init();
        node->autorelease();
        return node;
    }

    void onEnter() override
    {
        record("onEnter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("onEnterTransitionDidFinish");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("onExitTransitionDidStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record("onExit");
        Node::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        Node::cleanup();
    }
    void update(float delta) override
    {
        record("update");
        Node::update(delta);
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override
    {
        record("visit");
        Node::visit(renderer, parentTransform, parentFlags);
    }

private:
    LoggingNode(std::string name, CallLog* log) : m_name(std::move(name)), m_log(log) {}
    void record(const char* call) { m_log->push_back(m_name + "." + call); }

    std::string m_name;
    CallLog* m_log;
};

/** A view over the test's GL context that logs polling, presenting and ending. */
class LoggingGLView : public GLView
{
public:
    static LoggingGLView* create(float width, float height, CallLog* log)
    {
        auto* view = new LoggingGLView(log);
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }

    void end() override
    {
        m_log->push_back("view.end");
        release();
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { m_log->push_back("view.swapBuffers"); }
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override { m_log->push_back("view.pollEvents"); }
    void closeVSync() override { m_log->push_back("view.closeVSync"); }

private:
    explicit LoggingGLView(CallLog* log) : m_log(log) {}
    CallLog* m_log;
};

/** Logging scenes made by name on first use, and scripts of scene-stack words run on the director with them. */
class SceneScript
{
public:
    explicit SceneScript(CallLog* log) : m_log(log) {}

    /** The scene of the name, made (autoreleased) on first use. */
    LoggingScene* scene(const std::string& name)
    {
        auto it = m_scenes.find(name);
        if (it == m_scenes.end())
            it = m_scenes.emplace(name, LoggingScene::create(name, m_log)).first;
        return it->second;
    }

    /** Runs the words in order: "run A", "push A", "replace A", "pop", "popTo N", "popToRoot", "frame" (one
     *  main-loop pass of 1/60 s). */
    void perform(const std::string& script)
    {
        Director* director = Director::getInstance();
        std::istringstream words(script);
        std::string verb;
        while (words >> verb) {
            std::string argument;
            if (verb == "run" || verb == "push" || verb == "replace" || verb == "popTo")
                words >> argument;
            if (verb == "run")
                director->runWithScene(scene(argument));
            else if (verb == "push")
                director->pushScene(scene(argument));
            else if (verb == "replace")
                director->replaceScene(scene(argument));
            else if (verb == "pop")
                director->popScene();
            else if (verb == "popTo")
                director->popToSceneStackLevel(std::atoi(argument.c_str()));
            else if (verb == "popToRoot")
                director->popToRootScene();
            else if (verb == "frame")
                director->mainLoop(1.0f / 60.0f);
            else
                ADD_FAILURE() << "unknown step " << verb;
        }
    }

    /** Forgets the scenes made so far. */
    void clear() { m_scenes.clear(); }

private:
    CallLog* m_log;
    std::map<std::string, LoggingScene*> m_scenes;
};

/** A fresh director over a headless GL context, with a recording script engine; purged after each test. */
class DirectorTest : public ::testing::Test
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        m_gl = std::make_unique<HeadlessGL>(64, 64);
        GX_REQUIRE_GL(m_gl->isValid());
        m_exits = 0;
        m_log.clear();
        Director::setExitHook([this] { ++m_exits; });
        m_engine = RecordingScriptEngine::install();
        m_director = Director::getInstance();
    }

    void TearDown() override
    {
        if (m_director && m_exits == 0) {
            // Objects autoreleased by the test go while the director they point at still lives.
            PoolManager::getInstance()->getCurrentPool()->clear();
            m_director->end();
            m_director->mainLoop();
        }
        Director::setExitHook(nullptr);
    }

    /** Purges the director and starts a new one, for cases that need process-wide counters at zero. */
    void freshDirector()
    {
        TearDown();
        SetUp();
    }

    /** Installs a 960 × 640 view (or the given size) with a matching design resolution. */
    LoggingGLView* installView(float width = 960.0f, float height = 640.0f)
    {
        LoggingGLView* view = LoggingGLView::create(width, height, &m_log);
        m_director->setOpenGLView(view);
        view->setDesignResolutionSize(width, height, ResolutionPolicy::SHOW_ALL);
        return view;
    }

    /** Logs each named director event as it is delivered. */
    void logEvents(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            m_director->getEventDispatcher()->addCustomEventListener(
                name, [this](EventCustom* event) { m_log.push_back(event->getEventName()); });
    }

    void frames(int count, float dt = kFrame)
    {
        for (int i = 0; i < count; ++i)
            m_director->mainLoop(dt);
    }

    std::unique_ptr<HeadlessGL> m_gl;
    Director* m_director = nullptr;
    RecordingScriptEngine* m_engine = nullptr;
    CallLog m_log;
    int m_exits = 0;
};

} // namespace gx::test
