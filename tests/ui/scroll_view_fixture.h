#pragma once
// gx::test::ScrollViewTest: a 100 × 100 vertical scroll view over a 100 × 300 container holding one touchable
// widget, on a 480 × 320 screen, with the device density at 160 and the engine's clock stepped by the test.

#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/create_ref.h"
#include "gx/base/utils.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/scroll_view_bar.h"
#include "tests/support/base/requirements.h"
#include "tests/support/touch_scene_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

namespace gx::test {

/** A scroll view that lets tests reach its bars. */
class ProbeScrollView : public ui::ScrollView
{
public:
    static ProbeScrollView* create()
    {
        return detail::finishCreate(new (std::nothrow) ProbeScrollView(), &ProbeScrollView::init);
    }
    ui::ScrollViewBar* verticalBar() const { return m_verticalScrollBar; }
    ui::ScrollViewBar* horizontalBar() const { return m_horizontalScrollBar; }
};

// The view's bottom-left corner is at (100, 100) of the screen; the container starts top-aligned at y = −200, so the
// widget (40 × 40, centred at (50, 250) in the container) sits in the middle of the view, at (150, 150).
class ScrollViewTest : public TouchSceneTest
{
protected:
    using Event = ui::ScrollView::EventType;
    using Phase = ui::Widget::TouchEventType;

    ScrollViewTest() : TouchSceneTest("behind") {}

    void SetUp() override
    {
        TouchSceneTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        // An unspecified idiom at scale 1 gives 160 dots per inch.
        StandInControl::setInterfaceIdiom(-1);
        StandInControl::forgetDPI();
        utils::setClockSource([this] { return m_now; });

        m_view = ProbeScrollView::create();
        m_view->setContentSize(Size(100.0f, 100.0f));
        m_view->setPosition(Vec2(100.0f, 100.0f));
        m_view->setInnerContainerSize(Size(100.0f, 300.0f));
        m_child = ui::Widget::create();
        m_child->setContentSize(Size(40.0f, 40.0f));
        m_child->setPosition(Vec2(50.0f, 250.0f));
        m_child->setTouchEnabled(true);
        m_view->addChild(m_child);
        m_scene->addChild(m_view);
        m_view->addEventListener([this](Ref*, Event type) { m_events.push_back(static_cast<int>(type)); });
        m_screen.drawFrame();
        m_events.clear();
    }

    void TearDown() override
    {
        utils::setClockSource(nullptr);
        StandInControl::resetDevice();
        StandInControl::forgetDPI();
        TouchSceneTest::TearDown();
    }

    // One phase of finger 1 at a screen point; each phase takes `seconds` on the engine's clock first.
    void touch(Phase phase, const Vec2& point, double seconds = 0.016)
    {
        m_now += seconds;
        sendTouch(static_cast<EventTouch::EventCode>(phase), point);
    }

    // Frames of the view's update; returns the frame (from 1) in which an automatic scroll first ended
    // (AUTO_SCROLL_ENDED), 0 if none did.
    int step(int frames, float deltaTime)
    {
        int ended = 0;
        for (int i = 1; i <= frames; ++i) {
            const size_t before = m_events.size();
            m_view->update(deltaTime);
            for (size_t k = before; k < m_events.size() && ended == 0; ++k) {
                if (m_events[k] == static_cast<int>(Event::AUTO_SCROLL_ENDED))
                    ended = i;
            }
        }
        return ended;
    }

    float containerY() const { return m_view->getInnerContainerPosition().y; }

    double m_now = 1000.0;
    ProbeScrollView* m_view = nullptr;
    ui::Widget* m_child = nullptr;
    std::vector<int> m_events;
};

} // namespace gx::test
