#pragma once
// gx::test::TouchSceneTest: a 480 × 320 screen running an empty scene, with a listener behind every node that logs
// the touches no node claimed.

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_touch.h"
#include "gx/platform/gl_view.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "tests/support/base/requirements.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {

class TouchSceneTest : public ::testing::Test
{
protected:
    static constexpr float kWidth = 480.0f;
    static constexpr float kHeight = 320.0f;

    /** behindEntry is what the listener behind logs for each touch it is offered. */
    explicit TouchSceneTest(std::string behindEntry) : m_behindEntry(std::move(behindEntry)) {}

    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
        m_director = m_screen.director();
        m_dispatcher = m_director->getEventDispatcher();
        m_dispatcher->setEnabled(true);
        m_scene = Scene::create();
        m_screen.run(m_scene);
        // Fixed-priority listeners come after the scene graph's.
        m_behind = EventListenerTouchOneByOne::create();
        m_behind->onTouchBegan = [this](Touch*, Event*) {
            m_log.push_back(m_behindEntry);
            return false;
        };
        m_dispatcher->addEventListenerWithFixedPriority(m_behind, 1);
    }

    void TearDown() override
    {
        if (m_dispatcher && m_behind)
            m_dispatcher->removeEventListener(m_behind);
    }

    /** One phase of a finger (1 unless given) at a GL point of the window, handed to the held view as the device
     *  hands it over. */
    void sendTouch(EventTouch::EventCode phase, const Vec2& glPoint, intptr_t id = 1)
    {
        const Vec2 ui = m_director->convertToUI(glPoint);
        GLView* view = m_director->getOpenGLView();
        switch (phase) {
        case EventTouch::EventCode::BEGAN:
            view->handleTouchesBegin(1, &id, &ui.x, &ui.y);
            break;
        case EventTouch::EventCode::MOVED:
            view->handleTouchesMove(1, &id, &ui.x, &ui.y);
            break;
        case EventTouch::EventCode::ENDED:
            view->handleTouchesEnd(1, &id, &ui.x, &ui.y);
            break;
        case EventTouch::EventCode::CANCELLED:
            view->handleTouchesCancel(1, &id, &ui.x, &ui.y);
            break;
        }
    }

    ScreenDirector m_screen{kWidth, kHeight};
    Director* m_director = nullptr;
    EventDispatcher* m_dispatcher = nullptr;
    Scene* m_scene = nullptr;
    EventListenerTouchOneByOne* m_behind = nullptr;
    std::vector<std::string> m_log;

private:
    std::string m_behindEntry;
};

} // namespace gx::test
