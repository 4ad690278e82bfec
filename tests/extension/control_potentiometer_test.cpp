// Control potentiometer: circular drags turn the value (a quarter turn is a quarter of the range, no jump where
// the angle wraps), limits set the value, the arc and the thumb follow, and missing images.
#include "gx/extension/control_potentiometer.h"

#include "gx/scene/progress_timer.h"
#include "tests/extension/control_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

namespace gx::test {
namespace {

using extension::ControlPotentiometer;
using Ev = Control::EventType;
using Code = EventTouch::EventCode;

// The knob's centre on the screen: the potentiometer's origin sits at (240, 160), its timer at (50, 50).
const Vec2 kCentre(290, 210);

class ControlPotentiometerTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A fatal assertion or a skip inside the base SetUp returns from that function alone, so
        // this one has to ask before it builds on a half-made fixture.
        if (gx::test::setUpStopped())
            return;
        // The images must exist before create() runs, since it takes file names.
        writeImage("track.png", 100, 100);
        writeImage("progress.png", 100, 100);
        writeImage("thumb.png", 20, 20);
        m_knob = ControlPotentiometer::create("track.png", "progress.png", "thumb.png");
        ASSERT_NE(nullptr, m_knob);
        m_knob->setPosition(Vec2(240, 160));
        // The timer's position and the node's add up to kCentre, (240 + 50, 160 + 50) = (290,
        // 210). Change one and the touches below miss the dial's middle.
        m_knob->getProgressTimer()->setPosition(Vec2(50, 50));
        m_scene->addChild(m_knob);
        // Keeps script entries out of the log, which the tests compare as a whole.
        m_engine->logging = false;
    }

    EventTarget m_target{"p", &m_log};
    ControlPotentiometer* m_knob = nullptr;
};

TEST_F(ControlPotentiometerTest, DragsTurnTheValue)
{
    m_knob->addTargetWithActionForControlEvents(&m_target, recordAction(), Ev::VALUE_CHANGED);
    // The range is 0 to 1, so the value changes by the angle turned ÷ 360. Across six o'clock the
    // finger turns 2 · atan(1 ÷ 30) ≈ 3.82°, which gives 0.0106. In the last row 0.9 + 0.25 would
    // be 1.15 and is held at 1.
    const struct
    {
        const char* what;
        float start;
        Vec2 from;
        Vec2 to;
        float expected;
    } cases[] = {
        {"a quarter turn clockwise", 0.0f, kCentre + Vec2(0, 30), kCentre + Vec2(30, 0), 0.25f},
        {"from three to six o'clock", 0.25f, kCentre + Vec2(30, 0), kCentre + Vec2(0, -30), 0.5f},
        {"a quarter turn anticlockwise", 0.5f, kCentre + Vec2(0, 30), kCentre + Vec2(-30, 0), 0.25f},
        // Past six o'clock clockwise: a small step, not a whole turn.
        {"across six o'clock", 0.5f, kCentre + Vec2(1, -30), kCentre + Vec2(-1, -30), 0.5f + 0.0106f},
        {"clamped at the maximum", 0.9f, kCentre + Vec2(0, 30), kCentre + Vec2(30, 0), 1.0f},
    };
    for (const auto& c : cases) {
        // A drag is relative: it adds to the value set here, whatever angle the finger starts
        // from. The third row starts at twelve o'clock with the value 0.5.
        m_knob->setValue(c.start);
        touch(Code::BEGAN, c.from);
        EXPECT_TRUE(m_knob->isSelected()) << c.what;
        EXPECT_EQ(Color3B(166, 166, 166), m_knob->getThumbSprite()->getColor()) << c.what;
        touch(Code::MOVED, c.to);
        touch(Code::ENDED, c.to);
        EXPECT_NEAR(c.expected, m_knob->getValue(), 1e-3f) << c.what;
        EXPECT_FALSE(m_knob->isSelected()) << c.what;
        EXPECT_EQ(Color3B::WHITE, m_knob->getThumbSprite()->getColor()) << c.what;
    }
    m_knob->setValue(0.25f);
    // 0.25 of the range shows as 25 percent of the arc and 0.25 · 360 = 90 degrees of thumb
    // rotation.
    EXPECT_FLOAT_EQ(25.0f, m_knob->getProgressTimer()->getPercentage());
    EXPECT_FLOAT_EQ(90.0f, m_knob->getThumbSprite()->getRotation());

    // Outside the circle the touch is not taken.
    EXPECT_EQ(ControlLog{"behind"}, touch(Code::BEGAN, kCentre + Vec2(36, 36)));
    // (36, 36) lies about 50.9 from the centre: within the 100 × 100 image's square, but outside
    // its circle of radius 50.
    touch(Code::ENDED, kCentre + Vec2(36, 36));
}

TEST_F(ControlPotentiometerTest, LimitsSetTheValue)
{
    m_knob->setValue(0.4f);
    // Setting the minimum sends the value to the maximum, and setting the maximum sends it to the
    // minimum, even when the old value (0.4 here) still fits.
    m_knob->setMinimumValue(0.2f);
    EXPECT_FLOAT_EQ(1.0f, m_knob->getValue()) << "to the maximum";
    m_knob->setMaximumValue(0.5f);
    EXPECT_FLOAT_EQ(0.2f, m_knob->getValue()) << "to the minimum";
    // A limit that crosses the other pushes it one unit further: a minimum of 3 over a maximum of
    // 0.5 makes the maximum 4, and a maximum of −1 makes the minimum −2.
    m_knob->setMinimumValue(3.0f);
    EXPECT_FLOAT_EQ(4.0f, m_knob->getMaximumValue());
    m_knob->setMaximumValue(-1.0f);
    EXPECT_FLOAT_EQ(-2.0f, m_knob->getMinimumValue());
    EXPECT_FLOAT_EQ(-2.0f, m_knob->getValue());

    m_knob->setEnabled(false);
    EXPECT_EQ(128, m_knob->getThumbSprite()->getOpacity());
    // The centre is well inside the circle, so the refusal can come from the disabled state alone.
    EXPECT_EQ(ControlLog{"behind"}, touch(Code::BEGAN, kCentre));
    touch(Code::ENDED, kCentre);
}

TEST_F(ControlPotentiometerTest, MissingImagesGiveNull)
{
    LogCapture log;
    EXPECT_EQ(nullptr, ControlPotentiometer::create("track.png", "none.png", "thumb.png"));
    EXPECT_EQ(nullptr, ControlPotentiometer::create("none.png", "progress.png", "thumb.png"));
    EXPECT_NE(std::string::npos, log.text().find("ControlPotentiometer"));
}

} // namespace
} // namespace gx::test
