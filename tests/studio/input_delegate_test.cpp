// InputDelegate: the touch switch (one listener, replacement, modes, priority, swallowing), the keyboard and
// accelerometer switches, listeners removed behind the delegate's back, and the device switch left to its owner.
#include "gx/studio/legacy_scene/input_delegate.h"

#include "gx/studio/legacy_scene/com_controller.h"
#include "gx/events/event_keyboard.h"
#include "gx/platform/device.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/autorelease_pool.h"
#include "tests/support/base/requirements.h"
#include "tests/support/touch_scene_test.h"

#include <memory>

namespace gx {
namespace {

// Logs what its handlers hear; exposes the listener it holds.
class RecordingDelegate : public studio::InputDelegate
{
public:
    explicit RecordingDelegate(std::vector<std::string>* log) : m_log(log) {}

    EventListener* touchListener() const { return m_touchListener; }

    bool onTouchBegan(Touch* touch, Event* event) override
    {
        m_log->push_back("delegate:began");
        return InputDelegate::onTouchBegan(touch, event);
    }
    void onTouchesBegan(const std::vector<Touch*>&, Event*) override { m_log->push_back("delegate:touches"); }
    void onKeyReleased(EventKeyboard::KeyCode, Event*) override { m_log->push_back("delegate:key"); }
    void onAcceleration(Acceleration*, Event*) override { m_log->push_back("delegate:acceleration"); }

private:
    std::vector<std::string>* m_log;
};

class InputDelegateTest : public test::TouchSceneTest
{
protected:
    InputDelegateTest() : TouchSceneTest("behind") {}

    void SetUp() override
    {
        TouchSceneTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        m_delegate = std::make_unique<RecordingDelegate>(&m_log);
    }
    void TearDown() override
    {
        m_delegate.reset();
        TouchSceneTest::TearDown();
        PoolManager::getInstance()->getCurrentPool()->clear();
        StandInControl::resetDevice();
    }

    std::vector<std::string> tap()
    {
        m_log.clear();
        sendTouch(EventTouch::EventCode::BEGAN, Vec2(10, 10));
        sendTouch(EventTouch::EventCode::ENDED, Vec2(10, 10));
        return m_log;
    }

    std::unique_ptr<RecordingDelegate> m_delegate;
};

using Log = std::vector<std::string>;

TEST_F(InputDelegateTest, TouchSwitchKeepsOneListenerAndReplacesItWhenSwitchedAgain)
{
    EXPECT_EQ(0, m_delegate->getTouchMode()) << "all at once by default";
    EXPECT_EQ(-1, m_delegate->getTouchPriority());
    EXPECT_EQ((Log{"behind"}), tap()) << "off: nothing registered";

    m_delegate->setTouchEnabled(true);
    m_delegate->setTouchEnabled(true);
    EventListener* first = m_delegate->touchListener();
    ASSERT_NE(nullptr, first);
    // All-at-once listeners hear a touch after the one-by-one ones.
    EXPECT_EQ((Log{"behind", "delegate:touches"}), tap()) << "one listener; all at once claims nothing";

    m_delegate->setTouchEnabled(false);
    EXPECT_EQ(nullptr, m_delegate->touchListener());
    EXPECT_EQ((Log{"behind"}), tap());
    m_delegate->setTouchEnabled(true);
    EXPECT_NE(nullptr, m_delegate->touchListener());
    EXPECT_EQ((Log{"behind", "delegate:touches"}), tap()) << "the new listener only";
}

TEST_F(InputDelegateTest, TouchModeAndPriority)
{
    // Stored while off; the next switch uses it. One by one, the default handler claims and swallows.
    m_delegate->setTouchMode(studio::InputDelegate::kTouchesOneByOne);
    EXPECT_EQ(nullptr, m_delegate->touchListener());
    m_delegate->setTouchEnabled(true);
    EXPECT_EQ((Log{"delegate:began"}), tap()) << "the listener behind never sees the touch";

    // Behind the other listener (priority 1), which claims nothing, the delegate hears the touch second.
    EventListener* before = m_delegate->touchListener();
    m_delegate->setTouchPriority(5);
    EXPECT_EQ(5, m_delegate->getTouchPriority());
    EXPECT_NE(before, m_delegate->touchListener()) << "registered again";
    EXPECT_EQ((Log{"behind", "delegate:began"}), tap());

    // Back to all at once while on: rebuilt at once.
    m_delegate->setTouchMode(studio::InputDelegate::kTouchesAllAtOnce);
    EXPECT_EQ((Log{"behind", "delegate:touches"}), tap());
}

TEST_F(InputDelegateTest, ListenersRemovedBehindTheDelegatesBackStayValid)
{
    m_delegate->setTouchEnabled(true);
    m_delegate->setKeyboardEnabled(true);
    m_dispatcher->removeEventListenersForType(EventListener::Type::TOUCH_ALL_AT_ONCE);
    m_dispatcher->removeEventListenersForType(EventListener::Type::KEYBOARD);
    PoolManager::getInstance()->getCurrentPool()->clear();

    // A listener registered now may take a freed listener's address; the delegate must not remove it.
    auto* other = EventListenerTouchAllAtOnce::create();
    other->onTouchesBegan = [this](const std::vector<Touch*>&, Event*) { m_log.push_back("other"); };
    m_dispatcher->addEventListenerWithFixedPriority(other, 2);
    m_delegate->setTouchEnabled(false);
    m_delegate.reset();
    EXPECT_EQ((Log{"behind", "other"}), tap());
    m_dispatcher->removeEventListener(other);
}

TEST_F(InputDelegateTest, KeyboardAndAccelerometerSwitches)
{
    auto releaseKey = [this] {
        m_log.clear();
        EventKeyboard event(EventKeyboard::KeyCode::KEY_BACK, false);
        m_dispatcher->dispatchEvent(&event);
        return m_log;
    };
    m_delegate->setKeyboardEnabled(true);
    m_delegate->setKeyboardEnabled(true);
    EXPECT_EQ(Log{"delegate:key"}, releaseKey());
    m_delegate->setKeyboardEnabled(false);
    EXPECT_TRUE(releaseKey().empty());

    m_delegate->setAccelerometerEnabled(true);
    EXPECT_TRUE(StandInControl::isAccelerometerActive());
    m_log.clear();
    StandInControl::injectAcceleration(0.1, 0.2, 0.3, 1.0);
    EXPECT_EQ(Log{"delegate:acceleration"}, m_log);
    m_delegate->setAccelerometerEnabled(false);
    EXPECT_FALSE(StandInControl::isAccelerometerActive());
    m_log.clear();
    StandInControl::injectAcceleration(0.1, 0.2, 0.3, 2.0);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(InputDelegateTest, DestroyingADelegateTurnsOffOnlyTheAccelerometerItTurnedOn)
{
    // A script's accelerometer survives a controller that never touched the switch.
    Device::setAccelerometerEnabled(true);
    {
        auto* controller = studio::ComController::create();
        controller->retain();
        controller->release();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(StandInControl::isAccelerometerActive());

    m_delegate->setAccelerometerEnabled(true);
    m_delegate.reset();
    EXPECT_FALSE(StandInControl::isAccelerometerActive());
}

} // namespace
} // namespace gx
