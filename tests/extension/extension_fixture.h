#pragma once
// gx::test::ExtensionTouchTest: the 480 × 320 touch scene with the device density at 160 dots per inch (a finger
// must travel 7 points to start a drag), several fingers, and frames stepped by the test, each 1/60 s on the
// engine's clock (touches take no time of their own).

#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/scheduler.h"
#include "gx/base/utils.h"
#include "tests/support/base/requirements.h"
#include "tests/support/touch_scene_test.h"

#include <cstdint>

namespace gx::test {

class ExtensionTouchTest : public TouchSceneTest
{
protected:
    ExtensionTouchTest() : TouchSceneTest("behind") {}

    void SetUp() override
    {
        TouchSceneTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        // An unspecified idiom at scale 1 gives 160 dots per inch.
        StandInControl::setInterfaceIdiom(-1);
        StandInControl::forgetDPI();
        utils::setClockSource([this] { return m_now; });
    }

    void TearDown() override
    {
        utils::setClockSource(nullptr);
        StandInControl::resetDevice();
        StandInControl::forgetDPI();
        TouchSceneTest::TearDown();
    }

public:
    /** One phase of a finger (by its id) at a GL point of the window. */
    void down(const Vec2& p, intptr_t id = 1) { sendTouch(EventTouch::EventCode::BEGAN, p, id); }
    void move(const Vec2& p, intptr_t id = 1) { sendTouch(EventTouch::EventCode::MOVED, p, id); }
    void up(const Vec2& p, intptr_t id = 1) { sendTouch(EventTouch::EventCode::ENDED, p, id); }
    void cancel(const Vec2& p, intptr_t id = 1) { sendTouch(EventTouch::EventCode::CANCELLED, p, id); }

protected:
    /** Runs the scheduler (timers and actions) for frames of 1/60 s. */
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_now += 1.0 / 60.0;
            m_director->getScheduler()->update(1.0f / 60.0f);
        }
    }

    double m_now = 1000.0;
};

} // namespace gx::test
