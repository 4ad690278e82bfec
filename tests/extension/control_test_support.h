#pragma once
// Control test fixture: a 480 × 320 screen running a scene, touches through the event dispatcher, images written
// into a fresh folder that is the only search path, and one log of the events controls send: "<name>:<event>"
// for native targets and "script:<mask>" for control events that reach the script engine.

#include "gx/extension/control.h"
#include "gx/events/touch.h"
#include "gx/files/file_utils.h"
#include "gx/base/scheduler.h"
#include "gx/base/color.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "gx/scene/sprite.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/touch_scene_test.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {

using ControlLog = std::vector<std::string>;
using extension::Control;

/** Short names of the event bits, for logs. */
inline std::string eventName(Control::EventType event)
{
    static const char* const kNames[] = {"down",  "drag-in", "drag-out", "enter", "exit",
                                         "up-in", "up-out",  "cancel",   "value"};
    for (int bit = 0; bit < Control::kEventBits; ++bit) {
        if (static_cast<int>(event) == 1 << bit)
            return kNames[bit];
    }
    return "mask " + std::to_string(static_cast<int>(event));
}

/** A script engine that logs each control event as "script:<mask>". */
class ControlEventEngine : public RecordingScriptEngine
{
public:
    static ControlEventEngine* install(ControlLog* log)
    {
        auto* engine = new ControlEventEngine(log);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    int sendEvent(ScriptEvent* event) override
    {
        if (event->type == kControlEvent && logging) {
            auto* data = static_cast<ObjectScriptData*>(event->data);
            m_log->push_back("script:" + std::to_string(*static_cast<int*>(data->value)));
        }
        return RecordingScriptEngine::sendEvent(event);
    }

    /** Off: control events reach the engine but not the log. */
    bool logging = true;

private:
    explicit ControlEventEngine(ControlLog* log) : m_log(log) {}
    ControlLog* m_log;
};

/** A native target that logs "<name>:<event>" and may run a step on each call. */
class EventTarget : public Ref
{
public:
    EventTarget(std::string name, ControlLog* log) : m_name(std::move(name)), m_log(log) {}

    void record(Ref* /*sender*/, Control::EventType event)
    {
        m_log->push_back(m_name + ":" + eventName(event));
        if (onCall)
            onCall();
    }

    std::function<void()> onCall;

private:
    std::string m_name;
    ControlLog* m_log;
};

inline Control::Handler recordAction()
{
    return GX_CONTROL_SELECTOR(EventTarget::record);
}

class ControlTest : public TouchSceneTest
{
protected:
    ControlTest() : TouchSceneTest("behind") {}

    void SetUp() override
    {
        TouchSceneTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // Points on a control's edge stay on it through the touch conversions.
        m_director->setProjection(Director::Projection::k2D);
        // Nodes take the script type of the engine installed when they are made.
        m_engine = ControlEventEngine::install(&m_log);
    }

    void TearDown() override
    {
        // The view keeps a finger that is still down into the next test.
        if (m_director)
            sendTouch(EventTouch::EventCode::CANCELLED, Vec2::ZERO);
        TouchSceneTest::TearDown();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        FileUtils::destroyInstance();
    }

    /** An image file of one colour. */
    void writeImage(const std::string& name, int width, int height, const Color4B& colour = Color4B::WHITE)
    {
        m_dir.write(name, rgbaPng(width, height, [colour](int, int) { return colour; }));
    }

    /** A sprite of a new image of that size and colour. */
    Sprite* sprite(int width, int height, const Color4B& colour = Color4B::WHITE)
    {
        const std::string name = "image" + std::to_string(m_images++) + ".png";
        writeImage(name, width, height, colour);
        return Sprite::create(name);
    }

    /** Takes the log and empties it. */
    ControlLog takeLog()
    {
        ControlLog log;
        log.swap(m_log);
        return log;
    }

    /** Sends one phase of finger 1 at a GL point and returns what was logged meanwhile. */
    ControlLog touch(EventTouch::EventCode phase, const Vec2& glPoint)
    {
        m_log.clear();
        sendTouch(phase, glPoint);
        return takeLog();
    }

    /** Advances the scheduler (timers and actions) by steps of dt up to the total. */
    void advance(float total, float dt = 0.01f)
    {
        for (float t = 0.0f; t < total - dt / 2.0f; t += dt)
            m_director->getScheduler()->update(dt);
    }

    TempDir m_dir;
    ControlEventEngine* m_engine = nullptr;
    int m_images = 0;
};

} // namespace gx::test
