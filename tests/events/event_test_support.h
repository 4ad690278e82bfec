#pragma once
// Helpers shared by the event tests: a listener of any kind and ID, and a fixture that records assertions.

#include "gx/events/event.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_listener.h"
#include "gx/events/event_listener_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/base/script_engine_manager.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx::test {

/** A listener of a chosen kind and ID whose callback records a label (and may stop the event). */
class ProbeListener : public EventListener
{
public:
    static ProbeListener* create(Type type, const ListenerID& listenerID, std::vector<std::string>* log,
                                 std::string label, bool stops = false, std::vector<Node*>* targets = nullptr)
    {
        auto* listener = new ProbeListener();
        listener->init(type, listenerID, [log, label, stops, targets](Event* event) {
            if (log)
                log->push_back(label);
            if (targets)
                targets->push_back(event->getCurrentTarget());
            if (stops)
                event->stopPropagation();
        });
        listener->autorelease();
        return listener;
    }

    bool checkAvailable() override { return EventListener::checkAvailable(); }
    EventListener* clone() override { return nullptr; }
};

/** A custom listener for name whose callback appends label to log (and may stop the event). */
inline EventListenerCustom* recordingListener(const std::string& name, std::vector<std::string>* log,
                                              std::string label, bool stops = false)
{
    return EventListenerCustom::create(name, [log, label, stops](EventCustom* event) {
        log->push_back(label);
        if (stops)
            event->stopPropagation();
    });
}

/** Records GX_ASSERT messages through a recording script engine and gives each test its own autorelease pool. */
class EventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine = RecordingScriptEngine::install();
        m_engine->takeAsserts = true;
        m_pool = std::make_unique<AutoreleasePool>("event test");
    }

    void TearDown() override
    {
        m_pool.reset();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    /** Assertion messages offered since the test started. */
    const std::vector<std::string>& asserts() const { return m_engine->asserts; }

    RecordingScriptEngine* m_engine = nullptr;
    std::unique_ptr<AutoreleasePool> m_pool;
};

/** A running scene on the director, whose dispatcher (enabled) the nodes use; left clean after each test. */
class SceneEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        m_director = Director::getInstance();
        m_dispatcher = m_director->getEventDispatcher();
        m_dispatcher->setEnabled(true);
        runScene(Scene::create());
    }

    void TearDown() override
    {
        stopScene();
        m_dispatcher->removeAllEventListeners();
        m_dispatcher->updateListeners();
        EventTest::TearDown();
    }

    /** Makes the scene the running one (the switch the director makes at the start of a drawn frame). */
    void runScene(Scene* scene)
    {
        m_director->pushScene(scene);
        // A marked frame is never skipped by the dirty-draw rule.
        m_director->setDirtyDraw();
        m_director->drawScene();
        m_scene = m_director->getRunningScene();
    }

    /** Leaves the director without a scene. */
    void stopScene()
    {
        m_director->popToSceneStackLevel(0);
        m_scene = nullptr;
    }

    /** A fresh running scene and no listeners but the dispatcher's own. */
    void resetScene()
    {
        stopScene();
        m_dispatcher->removeAllEventListeners();
        m_dispatcher->updateListeners();
        runScene(Scene::create());
    }

    /** What a drawn frame's visit does to the tree's order: every pending child sort runs. */
    void drawFrame()
    {
        if (m_scene)
            sortChildren(m_scene);
    }

    static void sortChildren(Node* node)
    {
        node->sortAllChildren();
        for (Node* child : node->getChildren())
            sortChildren(child);
    }

    /** A drawn frame, then the custom event. */
    void deliverAfterFrame(const std::string& name)
    {
        drawFrame();
        m_dispatcher->dispatchCustomEvent(name);
    }

    /** The after-draw announcement, which applies deferred filings and removals. */
    void afterDraw() { m_dispatcher->dispatchCustomEvent("director_after_draw"); }

    /** Releases what the test has autoreleased so far. */
    void drainPool() { m_pool->clear(); }

    Director* m_director = nullptr;
    EventDispatcher* m_dispatcher = nullptr;
    Scene* m_scene = nullptr;
};

} // namespace gx::test
