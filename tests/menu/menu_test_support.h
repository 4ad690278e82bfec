#pragma once
// Menu test fixture: a 480 × 320 screen with a running scene, touches sent through the event dispatcher in GL
// coordinates, items that log their calls and a script engine that logs menu clicks.

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "gx/menu/menu.h"
#include "gx/menu/menu_item.h"
#include "gx/runtime/base/script_engine_manager.h"
#include "gx/runtime/base/script_event.h"
#include "gx/runtime/director.h"
#include "gx/scene/scene.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::test {

using MenuLog = std::vector<std::string>;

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

class MenuTest : public ::testing::Test
{
protected:
    static constexpr float kWidth = 480.0f;
    static constexpr float kHeight = 320.0f;

    void SetUp() override
    {
        if (!m_screen.isValid())
            GTEST_SKIP() << "no headless GL context";
        m_engine = TapRecordingEngine::install(&m_log);
        m_director = m_screen.director();
        m_dispatcher = m_director->getEventDispatcher();
        m_dispatcher->setEnabled(true);
        m_scene = Scene::create();
        m_screen.run(m_scene);
        // Hears what the menu leaves: fixed-priority listeners come after scene-graph ones.
        m_behind = EventListenerTouchOneByOne::create();
        m_behind->onTouchBegan = [this](Touch*, Event*) {
            m_log.push_back("behind.began");
            return false;
        };
        m_dispatcher->addEventListenerWithFixedPriority(m_behind, 1);
    }

    void TearDown() override
    {
        if (m_dispatcher && m_behind)
            m_dispatcher->removeEventListener(m_behind);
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

    ScreenDirector m_screen{kWidth, kHeight};
    TapRecordingEngine* m_engine = nullptr;
    Director* m_director = nullptr;
    EventDispatcher* m_dispatcher = nullptr;
    Scene* m_scene = nullptr;
    EventListenerTouchOneByOne* m_behind = nullptr;
    MenuLog m_log;
};

} // namespace gx::test
