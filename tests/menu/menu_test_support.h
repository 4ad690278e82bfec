#pragma once
// Menu test fixture: a 480 × 320 screen with a running scene, touches sent through the event dispatcher in GL
// coordinates, items that log their calls and a script engine that logs menu clicks.

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "gx/menu/menu.h"
#include "gx/menu/menu_item.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/base/requirements.h"
#include "tests/support/touch_scene_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gx::test {

using MenuLog = std::vector<std::string>;

/** Releases (never deletes) a touch: listeners may still hold it. */
struct TouchRelease
{
    void operator()(Touch* touch) const { touch->release(); }
};
using TouchHolder = std::unique_ptr<Touch, TouchRelease>;

/** A touch with that id at the origin, on the heap and reference-counted like the view's own touches. */
inline TouchHolder holdTouch(int id)
{
    TouchHolder touch(new Touch());
    touch->setTouchInfo(id, 0.0f, 0.0f);
    return touch;
}

/** Logs menu clicks as "tap:<item name>" into a shared log. */
class TapRecordingEngine : public RecordingScriptEngine
{
public:
    static TapRecordingEngine* install(MenuLog* log)
    {
        auto* engine = new TapRecordingEngine(log);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    int sendEvent(ScriptEvent* event) override
    {
        if (event->type == kMenuClickedEvent) {
            auto* data = static_cast<ObjectScriptData*>(event->data);
            auto* node = dynamic_cast<Node*>(data->nativeObject);
            m_log->push_back("tap:" + (node ? node->getName() : std::string("?")));
        }
        return RecordingScriptEngine::sendEvent(event);
    }

private:
    explicit TapRecordingEngine(MenuLog* log) : m_log(log) {}
    MenuLog* m_log;
};

/** A plain item of a given size that logs "<name>.selected", ".unselected" and ".activate". */
class LoggingItem : public MenuItem
{
public:
    static LoggingItem* create(const std::string& name, MenuLog* log, const Size& size = Size(100.0f, 40.0f))
    {
        auto* item = new LoggingItem(log);
        item->initWithCallback(nullptr);
        item->setName(name);
        item->setContentSize(size);
        item->autorelease();
        return item;
    }

    void selected() override
    {
        record("selected");
        MenuItem::selected();
    }
    void unselected() override
    {
        record("unselected");
        MenuItem::unselected();
    }
    void activate() override
    {
        record("activate");
        MenuItem::activate();
    }

private:
    explicit LoggingItem(MenuLog* log) : m_log(log) {}
    void record(const char* call) { m_log->push_back(getName() + "." + call); }
    MenuLog* m_log;
};

class MenuTest : public TouchSceneTest
{
protected:
    MenuTest() : TouchSceneTest("behind.began") {}

    void SetUp() override
    {
        TouchSceneTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        m_engine = TapRecordingEngine::install(&m_log);
    }

    void TearDown() override
    {
        TouchSceneTest::TearDown();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    /** Sends one touch phase for the finger at a GL point of the window. */
    void touch(Touch& finger, EventTouch::EventCode code, const Vec2& glPoint)
    {
        const Vec2 ui = m_director->convertToUI(glPoint);
        finger.setTouchInfo(finger.getID(), ui.x, ui.y);
        EventTouch event;
        event.setEventCode(code);
        event.addTouch(&finger);
        m_dispatcher->dispatchEvent(&event);
    }

    TapRecordingEngine* m_engine = nullptr;
};

} // namespace gx::test
